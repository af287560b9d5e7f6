package sun.misc;

/** What java.lang lets the rest of the library do that its public API does not. */
public interface JavaLangAccess {
  /**
   * Registers a hook of the shutdown sequence in one of its slots, run in slot order after
   * the application's hooks have finished; IllegalStateException "Shutdown in progress" once
   * the sequence has begun, unless {@code registerShutdownInProgress} and the slot has not run
   * yet; a taken slot is InternalError "Shutdown hook at slot N already registered".
   */
  void registerShutdownHook(int slot, boolean registerShutdownInProgress, Runnable hook);
}
