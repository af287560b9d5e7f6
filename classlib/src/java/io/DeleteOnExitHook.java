package java.io;

import java.util.ArrayList;
import java.util.LinkedHashSet;

/**
 * The files that {@link File#deleteOnExit} named, deleted in the reverse order of their
 * first registration once the application's shutdown hooks have run.
 */
class DeleteOnExitHook {
  private static LinkedHashSet<String> files = new LinkedHashSet<>();

  static {
    sun.misc.SharedSecrets.getJavaLangAccess()
        .registerShutdownHook(2, true, new Runnable() {
          @Override
          public void run() {
            runHooks();
          }
        });
  }

  private DeleteOnExitHook() {}

  static synchronized void add(String file) {
    if (files == null) {
      throw new IllegalStateException("Shutdown in progress");
    }
    files.add(file);
  }

  static void runHooks() {
    LinkedHashSet<String> toDelete;
    synchronized (DeleteOnExitHook.class) {
      toDelete = files;
      files = null;
    }
    ArrayList<String> names = new ArrayList<>(toDelete);
    for (int i = names.size() - 1; i >= 0; i--) {
      new File(names.get(i)).delete();
    }
  }
}
