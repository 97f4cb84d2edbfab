// A shared library for the touch session's tests to open and close in place of the multitouch
// framework.

extern "C" __attribute__((visibility("default"))) int lrq_stand_in_framework() {
  return 1;
}
