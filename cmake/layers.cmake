# The folders of source/, lowest first, and the folders each one may include from: the one order
# the program's code depends in. tools/layers/check_layers.cmake reads this table and fails on any
# `#include "<folder>/..."` it does not allow; the build runs it before compiling and CTest runs it
# on a tree with a wrong include to show it refuses one.
set(SONVELLA_LAYERS base backend platform flow view shell)

# Helpers every folder uses: the log, the home and application-data folders, the strict text and
# JSON checks, private files and bounded reads of stored files, the lock shared by the program's
# processes, constants, embedded resources, deep-link text helpers, process-wide instances.
set(SONVELLA_LAYER_base_USES "")
# HTTP JSON requests, the authentication API, the stored session.
set(SONVELLA_LAYER_backend_USES base)
# The operating system: URL scheme, updates, browser, menu bar, About box, audio settings, screen readers.
set(SONVELLA_LAYER_platform_USES base)
# The application context, the view state machine and the sign-in flows.
set(SONVELLA_LAYER_flow_USES base backend platform)
# The design-driven view.
set(SONVELLA_LAYER_view_USES base backend platform flow)
# The program's top: processor, editor, view holder, stand-alone start-up.
set(SONVELLA_LAYER_shell_USES base backend platform flow view)
