package java.util;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.net.URL;

/**
 * Finds the providers of a service named in the class path's "META-INF/services/" files (one
 * class name a line, '#' starts a comment), and makes each with its constructor without
 * parameters, lazily, in the order of the files and their lines. Providers made once are kept
 * and handed out first by later iterators until {@code reload}.
 */
public final class ServiceLoader<S> implements Iterable<S> {
  private static final String PREFIX = "META-INF/services/";

  private final Class<S> service;
  private final ClassLoader loader;
  private LinkedHashMap<String, S> providers = new LinkedHashMap<String, S>();
  private LazyIterator lookup;

  private ServiceLoader(Class<S> svc, ClassLoader cl) {
    if (svc == null) {
      throw new NullPointerException();
    }
    service = svc;
    loader = cl == null ? ClassLoader.getSystemClassLoader() : cl;
    reload();
  }

  public void reload() {
    providers.clear();
    lookup = new LazyIterator();
  }

  private ServiceConfigurationError fail(String msg) {
    return new ServiceConfigurationError(service.getName() + ": " + msg);
  }

  private ServiceConfigurationError fail(String msg, Throwable cause) {
    return new ServiceConfigurationError(service.getName() + ": " + msg, cause);
  }

  private ServiceConfigurationError fail(URL u, int line, String msg) {
    return fail(u + ":" + line + ": " + msg);
  }

  /** Adds the provider named on one line, if any, to names. */
  private void parseLine(URL u, String line, int lineNumber, List<String> names) {
    int hash = line.indexOf('#');
    if (hash >= 0) {
      line = line.substring(0, hash);
    }
    line = line.trim();
    if (line.isEmpty()) {
      return;
    }
    if (line.indexOf(' ') >= 0 || line.indexOf('\t') >= 0) {
      throw fail(u, lineNumber, "Illegal configuration-file syntax");
    }
    int cp = line.codePointAt(0);
    if (!Character.isJavaIdentifierStart(cp)) {
      throw fail(u, lineNumber, "Illegal provider-class name: " + line);
    }
    for (int i = Character.charCount(cp); i < line.length(); i += Character.charCount(cp)) {
      cp = line.codePointAt(i);
      if (!Character.isJavaIdentifierPart(cp) && cp != '.') {
        throw fail(u, lineNumber, "Illegal provider-class name: " + line);
      }
    }
    if (!providers.containsKey(line) && !names.contains(line)) {
      names.add(line);
    }
  }

  private Iterator<String> parse(URL u) {
    List<String> names = new ArrayList<String>();
    InputStream in = null;
    try {
      in = u.openStream();
      BufferedReader r = new BufferedReader(new InputStreamReader(in, "utf-8"));
      String line;
      int lineNumber = 1;
      while ((line = r.readLine()) != null) {
        parseLine(u, line, lineNumber++, names);
      }
    } catch (IOException e) {
      throw fail("Error reading configuration file", e);
    } finally {
      try {
        if (in != null) {
          in.close();
        }
      } catch (IOException e) {
        throw fail("Error closing configuration file", e);
      }
    }
    return names.iterator();
  }

  /** Reads the configuration files and makes providers as they are asked for. */
  private final class LazyIterator implements Iterator<S> {
    private Enumeration<URL> configs;
    private Iterator<String> pending;
    private String nextName;

    public boolean hasNext() {
      if (nextName != null) {
        return true;
      }
      if (configs == null) {
        try {
          configs = loader.getResources(PREFIX + service.getName());
        } catch (IOException e) {
          throw fail("Error locating configuration files", e);
        }
      }
      while (pending == null || !pending.hasNext()) {
        if (!configs.hasMoreElements()) {
          return false;
        }
        pending = parse(configs.nextElement());
      }
      nextName = pending.next();
      return true;
    }

    public S next() {
      if (!hasNext()) {
        throw new NoSuchElementException();
      }
      String cn = nextName;
      nextName = null;
      Class<?> c;
      try {
        c = Class.forName(cn, false, loader);
      } catch (ClassNotFoundException e) {
        throw fail("Provider " + cn + " not found");
      }
      if (!service.isAssignableFrom(c)) {
        throw fail(cn + " not a subtype");
      }
      try {
        S p = service.cast(c.newInstance());
        providers.put(cn, p);
        return p;
      } catch (Throwable x) {
        throw fail("Provider " + cn + " could not be instantiated", x);
      }
    }

  }

  public Iterator<S> iterator() {
    return new Iterator<S>() {
      private final Iterator<Map.Entry<String, S>> known = providers.entrySet().iterator();

      public boolean hasNext() {
        return known.hasNext() || lookup.hasNext();
      }

      public S next() {
        return known.hasNext() ? known.next().getValue() : lookup.next();
      }
    };
  }

  public static <S> ServiceLoader<S> load(Class<S> service, ClassLoader loader) {
    return new ServiceLoader<S>(service, loader);
  }

  public static <S> ServiceLoader<S> load(Class<S> service) {
    return new ServiceLoader<S>(service, Thread.currentThread().getContextClassLoader());
  }

  /** Providers of the loader above the system class loader's, the boot path's when none. */
  public static <S> ServiceLoader<S> loadInstalled(Class<S> service) {
    ClassLoader system = ClassLoader.getSystemClassLoader();
    ClassLoader top = null;
    for (ClassLoader cl = system; cl != null; cl = cl.getParent()) {
      top = cl;
    }
    if (top == system) {
      // No extension loader: a loader over the boot class path alone.
      top = new ClassLoader(null) {};
    }
    return new ServiceLoader<S>(service, top);
  }

  public String toString() {
    return "java.util.ServiceLoader[" + service.getName() + "]";
  }
}
