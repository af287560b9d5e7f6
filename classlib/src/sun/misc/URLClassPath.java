package sun.misc;

import java.io.File;
import java.io.FileInputStream;
import java.io.FileNotFoundException;
import java.io.IOException;
import java.io.InputStream;
import java.net.MalformedURLException;
import java.net.URL;
import java.util.ArrayList;
import java.util.StringTokenizer;
import java.util.jar.Attributes;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import java.util.jar.Manifest;

/**
 * The search path of a URLClassLoader. A file URL ending in '/' is a directory; any other file
 * URL is a jar, opened at its first search and kept open. A jar's manifest Class-Path names
 * further entries (relative to the jar's URL), searched right after it, each URL once. An
 * entry that cannot be opened (missing, not a zip archive, another protocol) is passed over
 * without a word, as java passes over it.
 */
public class URLClassPath {
  /** The URLs given, in order. */
  private final ArrayList<URL> path = new ArrayList<>();
  /** The URLs not opened yet; the next is taken from the end. */
  private final ArrayList<URL> unopened = new ArrayList<>();
  /** The opened entries, in search order. */
  private final ArrayList<Loader> loaders = new ArrayList<>();
  /** Every URL taken so far, opened or skipped, by its external form. */
  private final ArrayList<String> seen = new ArrayList<>();
  private boolean closed;

  public URLClassPath(URL[] urls) {
    for (URL url : urls) {
      path.add(url);
    }
    for (int i = urls.length - 1; i >= 0; i--) {
      unopened.add(urls[i]);
    }
  }

  public synchronized void addURL(URL url) {
    if (url == null || closed || path.contains(url)) {
      return;
    }
    path.add(url);
    unopened.add(0, url);
  }

  public synchronized URL[] getURLs() {
    return path.toArray(new URL[path.size()]);
  }

  /** The entry at index, opening entries in order as needed; null past the last. */
  private synchronized Loader getLoader(int index) {
    while (loaders.size() <= index) {
      if (closed || unopened.isEmpty()) {
        return null;
      }
      URL url = unopened.remove(unopened.size() - 1);
      String key = url.toExternalForm();
      if (seen.contains(key)) {
        continue;
      }
      seen.add(key);
      Loader loader = open(url);
      if (loader == null) {
        continue;
      }
      URL[] more = loader.getClassPath();
      if (more != null) {
        for (int i = more.length - 1; i >= 0; i--) {
          unopened.add(more[i]);
        }
      }
      loaders.add(loader);
    }
    return loaders.get(index);
  }

  private static Loader open(URL url) {
    if (!url.getProtocol().equals("file")) {
      return null;
    }
    if (url.getFile().endsWith("/")) {
      return new DirectoryLoader(url);
    }
    String file = ParseUtil.decode(url.getPath());
    try {
      return new JarLoader(url, new JarFile(file));
    } catch (IOException | RuntimeException e) {
      return null;
    }
  }

  /** The first entry's resource of that name, or null. */
  public Resource getResource(String name, boolean check) {
    Loader loader;
    for (int i = 0; (loader = getLoader(i)) != null; i++) {
      Resource res = loader.getResource(name);
      if (res != null) {
        return res;
      }
    }
    return null;
  }

  public Resource getResource(String name) {
    return getResource(name, true);
  }

  /** Every entry's resource of that name, in search order. */
  public java.util.List<Resource> getResources(String name) {
    ArrayList<Resource> found = new ArrayList<>();
    Loader loader;
    for (int i = 0; (loader = getLoader(i)) != null; i++) {
      Resource res = loader.getResource(name);
      if (res != null) {
        found.add(res);
      }
    }
    return found;
  }

  /** Closes the jars opened so far; later searches find nothing. */
  public synchronized void closeLoaders() throws IOException {
    closed = true;
    IOException failure = null;
    for (Loader loader : loaders) {
      try {
        loader.close();
      } catch (IOException e) {
        failure = e;
      }
    }
    loaders.clear();
    if (failure != null) {
      throw failure;
    }
  }

  /** The jar entry's bytes for a jar: URL ("jar:file:/a.jar!/name"). */
  public static InputStream openJarEntry(URL url) throws IOException {
    String spec = url.getFile();
    int bang = spec.indexOf("!/");
    if (bang < 0) {
      throw new MalformedURLException("no !/ in spec");
    }
    URL jarUrl = new URL(spec.substring(0, bang));
    String entryName = ParseUtil.decode(spec.substring(bang + 2));
    final JarFile jar = new JarFile(ParseUtil.decode(jarUrl.getPath()));
    JarEntry entry = jar.getJarEntry(entryName);
    if (entry == null) {
      jar.close();
      throw new FileNotFoundException("JAR entry " + entryName + " not found in "
          + jar.getName());
    }
    final InputStream in = jar.getInputStream(entry);
    return new java.io.FilterInputStream(in) {
      @Override
      public void close() throws IOException {
        try {
          super.close();
        } finally {
          jar.close();
        }
      }
    };
  }

  /** An entry of the path. */
  private abstract static class Loader {
    final URL base;

    Loader(URL base) {
      this.base = base;
    }

    abstract Resource getResource(String name);

    /** The entries this one adds to the path after itself, or null. */
    URL[] getClassPath() {
      return null;
    }

    void close() throws IOException {}
  }

  /** A directory of the path. */
  private static final class DirectoryLoader extends Loader {
    DirectoryLoader(URL base) {
      super(base);
    }

    @Override
    Resource getResource(final String name) {
      final URL url;
      try {
        url = new URL(base, ParseUtil.encodePath(name));
      } catch (MalformedURLException e) {
        return null;
      }
      final String file = ParseUtil.decode(url.getPath());
      final FileInputStream in;
      try {
        in = new FileInputStream(file);
      } catch (FileNotFoundException e) {
        return null;
      }
      return new FileResource(name, url, base, file, in);
    }
  }

  /** A file of a directory entry. */
  private static final class FileResource extends Resource {
    private final String name;
    private final URL url;
    private final URL codeSource;
    private final String file;
    private InputStream in;

    FileResource(String name, URL url, URL codeSource, String file, InputStream in) {
      this.name = name;
      this.url = url;
      this.codeSource = codeSource;
      this.file = file;
      this.in = in;
    }

    @Override
    public String getName() {
      return name;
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
      if (in == null) {
        return new FileInputStream(file);
      }
      InputStream first = in;
      in = null;
      return first;
    }

    @Override
    public int getContentLength() throws IOException {
      return (int) new File(file).length();
    }
  }

  private static final class JarLoader extends Loader {
    private final JarFile jar;

    JarLoader(URL base, JarFile jar) {
      super(base);
      this.jar = jar;
    }

    @Override
    Resource getResource(final String name) {
      final JarEntry entry;
      try {
        entry = jar.getJarEntry(name);
      } catch (IllegalStateException e) {
        return null;
      }
      if (entry == null) {
        return null;
      }
      final URL url;
      try {
        url = new URL("jar", "", -1, base + "!/" + ParseUtil.encodePath(name));
      } catch (MalformedURLException e) {
        return null;
      }
      final URL codeSource = base;
      return new Resource() {
        @Override
        public String getName() {
          return name;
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
        public InputStream getInputStream() throws IOException {
          return jar.getInputStream(entry);
        }

        @Override
        public int getContentLength() {
          return (int) entry.getSize();
        }

        @Override
        public Manifest getManifest() throws IOException {
          return jar.getManifest();
        }
      };
    }

    /** The manifest's Class-Path URLs, relative to this jar; none when it cannot be read. */
    @Override
    URL[] getClassPath() {
      Manifest man;
      try {
        man = jar.getManifest();
      } catch (IOException e) {
        return null;
      }
      if (man == null) {
        return null;
      }
      String value = man.getMainAttributes().getValue(Attributes.Name.CLASS_PATH);
      if (value == null) {
        return null;
      }
      StringTokenizer st = new StringTokenizer(value);
      ArrayList<URL> urls = new ArrayList<>();
      while (st.hasMoreTokens()) {
        String token = st.nextToken();
        try {
          urls.add(new URL(base, token));
        } catch (MalformedURLException e) {
          // A malformed entry is passed over, as java passes over it.
        }
      }
      return urls.toArray(new URL[urls.size()]);
    }

    @Override
    void close() throws IOException {
      jar.close();
    }
  }
}
