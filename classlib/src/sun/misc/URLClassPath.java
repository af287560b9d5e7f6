package sun.misc;

import java.io.FileInputStream;
import java.io.FileNotFoundException;
import java.io.IOException;
import java.io.InputStream;
import java.net.MalformedURLException;
import java.net.URL;
import java.util.ArrayList;

/**
 * The search path of a URLClassLoader: directories named by file URLs ending in '/'.
 *
 * <p>TEMPORARY SEAM until jar files on the class path are built: other entries (jar and zip
 * files, other protocols) are not searched; the first search that passes an archive or
 * another protocol says so once per process on standard error.
 */
public class URLClassPath {
  private static boolean skipWarned;

  private final ArrayList<URL> path = new ArrayList<>();

  public URLClassPath(URL[] urls) {
    for (URL url : urls) {
      path.add(url);
    }
  }

  public synchronized void addURL(URL url) {
    if (url != null && !path.contains(url)) {
      path.add(url);
    }
  }

  public synchronized URL[] getURLs() {
    return path.toArray(new URL[path.size()]);
  }

  private static void warnSkipped(URL entry) {
    synchronized (URLClassPath.class) {
      if (skipWarned) return;
      skipWarned = true;
    }
    System.err.println("Warning: class path entry " + entry + " skipped: only directories are"
        + " searched");
  }

  /** Whether the file starts with a zip archive's local or end header. */
  private static boolean isArchive(String path) {
    byte[] head = new byte[4];
    FileInputStream in = null;
    try {
      in = new FileInputStream(path);
      int n = 0;
      while (n < 4) {
        int got = in.read(head, n, 4 - n);
        if (got < 0) {
          return false;
        }
        n += got;
      }
    } catch (IOException e) {
      return false;
    } finally {
      if (in != null) {
        try {
          in.close();
        } catch (IOException ignored) {
          // Only the header was wanted.
        }
      }
    }
    return head[0] == 'P' && head[1] == 'K' && ((head[2] == 3 && head[3] == 4)
        || (head[2] == 5 && head[3] == 6));
  }

  /** The first entry's file of that name, or null. */
  public Resource getResource(String name, boolean check) {
    URL[] urls = getURLs();
    for (URL base : urls) {
      if (!base.getProtocol().equals("file") || !base.getFile().endsWith("/")) {
        // A file entry that is no archive (missing, or not starting with a zip header) is
        // passed over without a word, as java passes over it.
        if (!base.getProtocol().equals("file") || isArchive(ParseUtil.decode(base.getPath()))) {
          warnSkipped(base);
        }
        continue;
      }
      final URL url;
      final URL codeSource = base;
      try {
        url = new URL(base, ParseUtil.encodePath(name));
      } catch (MalformedURLException e) {
        continue;
      }
      final String file = ParseUtil.decode(url.getPath());
      final FileInputStream in;
      try {
        in = new FileInputStream(file);
      } catch (FileNotFoundException e) {
        continue;
      }
      final String resourceName = name;
      return new Resource() {
        private boolean used;

        @Override
        public String getName() {
          return resourceName;
        }

        @Override
        public URL getURL() {
          return url;
        }

        @Override
        public URL getCodeSourceURL() {
          return codeSource;
        }

        @Override
        public synchronized InputStream getInputStream() throws IOException {
          if (used) {
            return new FileInputStream(file);
          }
          used = true;
          return in;
        }

        @Override
        public int getContentLength() throws IOException {
          return -1;
        }
      };
    }
    return null;
  }

  public Resource getResource(String name) {
    return getResource(name, true);
  }
}
