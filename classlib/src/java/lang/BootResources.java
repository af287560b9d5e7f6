package java.lang;

import java.net.URL;
import java.util.Enumeration;
import java.util.List;
import java.util.Vector;
import sun.misc.Resource;

/**
 * The bootstrap loader's resources: the entries of the boot class path (sun.boot.class.path,
 * our rt.jar among them) searched as a class path, opened on the first lookup.
 */
final class BootResources {
  private BootResources() {}

  /** The first boot class-path entry's resource of that name, or null. */
  static URL find(String name) {
    Resource res = sun.misc.Launcher.getBootstrapClassPath().getResource(name, true);
    return res != null ? res.getURL() : null;
  }

  /** Every boot class-path entry's resource of that name, in search order. */
  static Enumeration<URL> findAll(String name) {
    List<Resource> found = sun.misc.Launcher.getBootstrapClassPath().getResources(name);
    Vector<URL> urls = new Vector<URL>(found.size());
    for (Resource res : found) {
      urls.addElement(res.getURL());
    }
    return urls.elements();
  }
}
