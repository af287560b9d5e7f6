/* A library whose initialiser takes the component registry's lock, as a
   component's does when it registers: it runs under the dynamic loader's
   own lock. */
extern void qvm_dllmap_take_registry_lock(void);

__attribute__((constructor)) static void takeTheLockOnLoad(void) {
  qvm_dllmap_take_registry_lock();
}
