"""The passthrough check (passthrough_check.py) on jackd with its dummy driver (no sound card
needed), under a server name of its own."""
import unittest

from passthrough_check import PASSTHROUGH_CHECK_T
from jack_session import JACK_SERVER_T


class JACK_PASSTHROUGH_TEST(PASSTHROUGH_CHECK_T, unittest.TestCase):
    drops_periods = False

    @staticmethod
    def make_server(folder):
        return JACK_SERVER_T(folder)


if __name__ == "__main__":
    unittest.main()
