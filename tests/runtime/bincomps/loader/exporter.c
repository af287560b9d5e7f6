/* A plain shared library that the binder's tests load as an exporter. */
__attribute__((visibility("default"))) int bincomps_exporter_value(void) {
  return 7;
}
