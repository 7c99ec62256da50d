"""The passthrough check (passthrough_check.py) once more through PipeWire's JACK library, as the
README has the program run on Debian's desktops (`pw-jack sonvella`): the program and the tests'
JACK client run through pw-jack on a private PipeWire with WirePlumber, whose one device, a
duplex null device, would loop back anything linked to it (pipewire_session.py)."""
import unittest

from passthrough_check import PASSTHROUGH_CHECK_T
from pipewire_session import PIPEWIRE_SERVER_T


class PIPEWIRE_PASSTHROUGH_TEST(PASSTHROUGH_CHECK_T, unittest.TestCase):
    drops_periods = True

    @staticmethod
    def make_server(folder):
        return PIPEWIRE_SERVER_T(folder)


if __name__ == "__main__":
    unittest.main()
