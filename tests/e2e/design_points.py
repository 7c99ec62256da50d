"""Where the onboarding screens' controls are, as centres in design units (1280 x 720): what the
end-to-end tests and the benchmarks click. Written out here, not read from the design, so that a
control that moves shows up as a failing test."""

GET_STARTED = (640, 448)
ACCEPT_PRIVACY = (412, 276)
ACCEPT_TERMS = (412, 332)
CONTINUE = (640, 468)
EMAIL_FIELD = (640, 272)
SEND_CODE = (640, 344)
GOOGLE = (640, 456)
CODE_FIELD = (640, 276)
VERIFY = (640, 352)
RESEND = (640, 420)
