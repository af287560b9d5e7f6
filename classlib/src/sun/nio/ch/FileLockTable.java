package sun.nio.ch;

import java.nio.channels.OverlappingFileLockException;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.Iterator;
import java.util.List;
import java.util.Map;

/**
 * The locks this runtime holds (or waits for) in each file, by the file's canonical path: a
 * new lock that overlaps one of them is refused with OverlappingFileLockException, whichever
 * channel asks, since the operating system's locks belong to the process.
 */
final class FileLockTable {
  private static final Map<String, List<FileLockImpl>> LOCKS =
      new HashMap<String, List<FileLockImpl>>();

  private FileLockTable() {}

  static void add(String file, FileLockImpl lock) {
    synchronized (LOCKS) {
      List<FileLockImpl> list = LOCKS.get(file);
      if (list == null) {
        list = new ArrayList<FileLockImpl>();
        LOCKS.put(file, list);
      }
      for (FileLockImpl held : list) {
        if (held.overlaps(lock.position(), lock.size())) {
          throw new OverlappingFileLockException();
        }
      }
      list.add(lock);
    }
  }

  static void remove(String file, FileLockImpl lock) {
    synchronized (LOCKS) {
      List<FileLockImpl> list = LOCKS.get(file);
      if (list != null) {
        list.remove(lock);
        if (list.isEmpty()) {
          LOCKS.remove(file);
        }
      }
    }
  }

  /** Takes out and answers the locks of one channel. */
  static List<FileLockImpl> removeAll(String file, Object channel) {
    List<FileLockImpl> taken = new ArrayList<FileLockImpl>();
    synchronized (LOCKS) {
      List<FileLockImpl> list = LOCKS.get(file);
      if (list != null) {
        for (Iterator<FileLockImpl> it = list.iterator(); it.hasNext();) {
          FileLockImpl lock = it.next();
          if (lock.acquiredBy() == channel) {
            taken.add(lock);
            it.remove();
          }
        }
        if (list.isEmpty()) {
          LOCKS.remove(file);
        }
      }
    }
    return taken;
  }
}
