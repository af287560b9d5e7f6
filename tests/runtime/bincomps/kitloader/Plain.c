/* A library that is no component: loaded, it never registers. */
__attribute__((visibility("default"))) int kit_plain_value(void) {
  return 7;
}
