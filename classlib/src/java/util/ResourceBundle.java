package java.util;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.net.URL;

/**
 * Locale-specific objects by key, found along a chain of bundles from the most specific
 * locale to the base bundle. {@code getBundle} walks the Control's candidate locales, loading
 * each as a class or a properties resource, takes the first one found, links the ones found
 * after it as its parents, and turns to the fallback locale when only the base bundle (or
 * nothing) was found. Loaded bundles are cached per base name, locale and loader.
 */
public abstract class ResourceBundle {
  protected ResourceBundle parent;
  private volatile Locale locale;
  private volatile String name;

  /** Loaded bundles (or NONE) by base name, locale and loader, with their load times. */
  private static final HashMap<CacheKey, Cached> CACHE = new HashMap<CacheKey, Cached>();

  private static final ResourceBundle NONE = new ResourceBundle() {
    protected Object handleGetObject(String key) {
      return null;
    }

    public Enumeration<String> getKeys() {
      return Collections.<String>emptyEnumeration();
    }
  };

  public ResourceBundle() {}

  public String getBaseBundleName() {
    return name;
  }

  public final String getString(String key) {
    return (String) getObject(key);
  }

  public final String[] getStringArray(String key) {
    return (String[]) getObject(key);
  }

  public final Object getObject(String key) {
    ResourceBundle last = this;
    for (ResourceBundle b = this; b != null; b = b.parent) {
      Object obj = b.handleGetObject(key);
      if (obj != null) {
        return obj;
      }
      last = b;
    }
    throw new MissingResourceException(
        "Can't find resource for bundle " + last.getClass().getName() + ", key " + key,
        last.getClass().getName(), key);
  }

  public Locale getLocale() {
    return locale;
  }

  protected void setParent(ResourceBundle parent) {
    this.parent = parent;
  }

  protected abstract Object handleGetObject(String key);

  public abstract Enumeration<String> getKeys();

  public boolean containsKey(String key) {
    if (key == null) {
      throw new NullPointerException();
    }
    for (ResourceBundle b = this; b != null; b = b.parent) {
      if (b.handleKeySet().contains(key)) {
        return true;
      }
    }
    return false;
  }

  public Set<String> keySet() {
    Set<String> keys = new HashSet<String>();
    for (ResourceBundle b = this; b != null; b = b.parent) {
      keys.addAll(b.handleKeySet());
    }
    return keys;
  }

  protected Set<String> handleKeySet() {
    Set<String> keys = new HashSet<String>();
    Enumeration<String> e = getKeys();
    while (e.hasMoreElements()) {
      String key = e.nextElement();
      if (handleGetObject(key) != null) {
        keys.add(key);
      }
    }
    return keys;
  }

  /** The own keys first, then the parent chain's that are not among them. */
  static Enumeration<String> keysWithParent(final Set<String> own, final ResourceBundle parent) {
    return new Enumeration<String>() {
      private final Iterator<String> first = own.iterator();
      private final Enumeration<String> rest = parent == null ? null : parent.getKeys();
      private String next;

      public boolean hasMoreElements() {
        if (next != null) {
          return true;
        }
        if (first.hasNext()) {
          next = first.next();
          return true;
        }
        while (rest != null && rest.hasMoreElements()) {
          String k = rest.nextElement();
          if (!own.contains(k)) {
            next = k;
            return true;
          }
        }
        return false;
      }

      public String nextElement() {
        if (!hasMoreElements()) {
          throw new NoSuchElementException();
        }
        String k = next;
        next = null;
        return k;
      }
    };
  }

  // ---- getBundle

  /** The loader of the caller's class: here the system class loader, the application's. */
  private static ClassLoader callerLoader() {
    return ClassLoader.getSystemClassLoader();
  }

  public static final ResourceBundle getBundle(String baseName) {
    return getBundleImpl(baseName, Locale.getDefault(), callerLoader(), Control.INSTANCE);
  }

  public static final ResourceBundle getBundle(String baseName, Control control) {
    return getBundleImpl(baseName, Locale.getDefault(), callerLoader(), control);
  }

  public static final ResourceBundle getBundle(String baseName, Locale locale) {
    return getBundleImpl(baseName, locale, callerLoader(), Control.INSTANCE);
  }

  public static final ResourceBundle getBundle(String baseName, Locale targetLocale,
                                               Control control) {
    return getBundleImpl(baseName, targetLocale, callerLoader(), control);
  }

  public static ResourceBundle getBundle(String baseName, Locale locale, ClassLoader loader) {
    if (loader == null) {
      throw new NullPointerException();
    }
    return getBundleImpl(baseName, locale, loader, Control.INSTANCE);
  }

  public static ResourceBundle getBundle(String baseName, Locale targetLocale,
                                         ClassLoader loader, Control control) {
    if (loader == null || control == null) {
      throw new NullPointerException();
    }
    return getBundleImpl(baseName, targetLocale, loader, control);
  }

  private static ResourceBundle getBundleImpl(String baseName, Locale locale, ClassLoader loader,
                                              Control control) {
    if (baseName == null || locale == null || control == null) {
      throw new NullPointerException();
    }
    Throwable[] cause = {null};
    ResourceBundle base = null;
    for (Locale target = locale; target != null;
         target = control.getFallbackLocale(baseName, target)) {
      List<Locale> candidates = control.getCandidateLocales(baseName, target);
      ResourceBundle found = findChain(baseName, candidates, loader, control, cause);
      if (found != null) {
        if (!Locale.ROOT.equals(found.locale) || candidates.size() == 1) {
          return found;
        }
        // Only the base bundle: a fallback locale may find a more specific one.
        if (base == null) {
          base = found;
        }
      }
    }
    if (base != null) {
      return base;
    }
    throw new MissingResourceException(
        "Can't find bundle for base name " + baseName + ", locale " + locale,
        baseName + "_" + locale, "", cause[0]);
  }

  /** The first bundle found along the candidates, its parents the ones found after it. */
  private static ResourceBundle findChain(String baseName, List<Locale> candidates,
                                          ClassLoader loader, Control control,
                                          Throwable[] cause) {
    ResourceBundle first = null;
    ResourceBundle last = null;
    for (Locale candidate : candidates) {
      ResourceBundle b = loadOne(baseName, candidate, loader, control, cause);
      if (b == null) {
        continue;
      }
      if (first == null) {
        first = b;
      } else if (last != b) {
        last.setParent(b);
      }
      last = b;
    }
    return first;
  }

  private static ResourceBundle loadOne(String baseName, Locale locale, ClassLoader loader,
                                        Control control, Throwable[] cause) {
    CacheKey key = new CacheKey(baseName, locale, loader);
    synchronized (CACHE) {
      Cached c = CACHE.get(key);
      if (c != null && !c.expired(control, baseName, locale, loader)) {
        return c.bundle == NONE ? null : c.bundle;
      }
    }
    ResourceBundle bundle = null;
    String format = null;
    for (String f : control.getFormats(baseName)) {
      try {
        bundle = control.newBundle(baseName, locale, f, loader, false);
      } catch (LinkageError e) {
        cause[0] = e;
      } catch (Exception e) {
        cause[0] = e;
      }
      if (bundle != null) {
        format = f;
        break;
      }
    }
    if (bundle != null) {
      bundle.name = baseName;
      bundle.locale = locale;
    }
    long ttl = control.getTimeToLive(baseName, locale);
    if (ttl != Control.TTL_DONT_CACHE) {
      synchronized (CACHE) {
        CACHE.put(key, new Cached(bundle == null ? NONE : bundle, format, ttl));
      }
    }
    return bundle;
  }

  public static final void clearCache() {
    clearCache(callerLoader());
  }

  public static final void clearCache(ClassLoader loader) {
    if (loader == null) {
      throw new NullPointerException();
    }
    synchronized (CACHE) {
      Iterator<CacheKey> it = CACHE.keySet().iterator();
      while (it.hasNext()) {
        if (it.next().loader == loader) {
          it.remove();
        }
      }
    }
  }

  private static final class CacheKey {
    final String baseName;
    final Locale locale;
    final ClassLoader loader;

    CacheKey(String baseName, Locale locale, ClassLoader loader) {
      this.baseName = baseName;
      this.locale = locale;
      this.loader = loader;
    }

    public boolean equals(Object o) {
      if (!(o instanceof CacheKey)) {
        return false;
      }
      CacheKey k = (CacheKey) o;
      return k.loader == loader && k.baseName.equals(baseName) && k.locale.equals(locale);
    }

    public int hashCode() {
      return baseName.hashCode() ^ locale.hashCode() ^ System.identityHashCode(loader);
    }
  }

  private static final class Cached {
    final ResourceBundle bundle;
    final String format;
    final long loadTime = System.currentTimeMillis();
    final long ttl;

    Cached(ResourceBundle bundle, String format, long ttl) {
      this.bundle = bundle;
      this.format = format;
      this.ttl = ttl;
    }

    boolean expired(Control control, String baseName, Locale locale, ClassLoader loader) {
      if (ttl < 0 || System.currentTimeMillis() - loadTime < ttl) {
        return false;
      }
      return bundle == NONE
          || control.needsReload(baseName, locale, format, loader, bundle, loadTime);
    }
  }

  /** How getBundle finds bundles: formats, candidate locales, fallback, loading, caching. */
  public static class Control {
    public static final List<String> FORMAT_DEFAULT =
        Collections.unmodifiableList(Arrays.asList("java.class", "java.properties"));
    public static final List<String> FORMAT_CLASS =
        Collections.unmodifiableList(Arrays.asList("java.class"));
    public static final List<String> FORMAT_PROPERTIES =
        Collections.unmodifiableList(Arrays.asList("java.properties"));
    public static final long TTL_DONT_CACHE = -1;
    public static final long TTL_NO_EXPIRATION_CONTROL = -2;

    static final Control INSTANCE = new Control();
    private static final Control CLASS_ONLY = new Fixed(FORMAT_CLASS, true);
    private static final Control PROPERTIES_ONLY = new Fixed(FORMAT_PROPERTIES, true);
    private static final Control NO_FALLBACK = new Fixed(FORMAT_DEFAULT, false);
    private static final Control NO_FALLBACK_CLASS = new Fixed(FORMAT_CLASS, false);
    private static final Control NO_FALLBACK_PROPERTIES = new Fixed(FORMAT_PROPERTIES, false);

    protected Control() {}

    /** A control of fixed formats, with or without the default-locale fallback. */
    private static final class Fixed extends Control {
      private final List<String> formats;
      private final boolean fallback;

      Fixed(List<String> formats, boolean fallback) {
        this.formats = formats;
        this.fallback = fallback;
      }

      public List<String> getFormats(String baseName) {
        if (baseName == null) {
          throw new NullPointerException();
        }
        return formats;
      }

      public Locale getFallbackLocale(String baseName, Locale locale) {
        if (baseName == null || locale == null) {
          throw new NullPointerException();
        }
        return fallback ? super.getFallbackLocale(baseName, locale) : null;
      }
    }

    public static final Control getControl(List<String> formats) {
      if (formats.equals(FORMAT_PROPERTIES)) {
        return PROPERTIES_ONLY;
      }
      if (formats.equals(FORMAT_CLASS)) {
        return CLASS_ONLY;
      }
      if (formats.equals(FORMAT_DEFAULT)) {
        return INSTANCE;
      }
      throw new IllegalArgumentException();
    }

    public static final Control getNoFallbackControl(List<String> formats) {
      if (formats.equals(FORMAT_DEFAULT)) {
        return NO_FALLBACK;
      }
      if (formats.equals(FORMAT_PROPERTIES)) {
        return NO_FALLBACK_PROPERTIES;
      }
      if (formats.equals(FORMAT_CLASS)) {
        return NO_FALLBACK_CLASS;
      }
      throw new IllegalArgumentException();
    }

    public List<String> getFormats(String baseName) {
      if (baseName == null) {
        throw new NullPointerException();
      }
      return FORMAT_DEFAULT;
    }

    /**
     * The locale with ever shorter variants, then without country, then without language,
     * first with the script and then without it, ending with ROOT. Chinese supplies the
     * script its country implies (and the country its script implies, for the forms without
     * script); Norwegian Bokmål and "no" stand in for each other, and Nynorsk falls back to
     * "no_NO_NY".
     */
    public List<Locale> getCandidateLocales(String baseName, Locale locale) {
      if (baseName == null) {
        throw new NullPointerException();
      }
      String language = locale.getLanguage();
      String script = locale.getScript();
      String country = locale.getCountry();
      String variant = locale.getVariant();
      if (language.equals("no") && country.equals("NO") && variant.equals("NY")) {
        language = "nn";
        variant = "";
      }
      String plainCountry = country;
      if (language.equals("zh")) {
        if (script.isEmpty() && !country.isEmpty()) {
          if (country.equals("TW") || country.equals("HK") || country.equals("MO")) {
            script = "Hant";
          } else if (country.equals("CN") || country.equals("SG")) {
            script = "Hans";
          }
        } else if (!script.isEmpty() && country.isEmpty()) {
          if (script.equals("Hans")) {
            plainCountry = "CN";
          } else if (script.equals("Hant")) {
            plainCountry = "TW";
          }
        }
      }
      List<Locale> list = new ArrayList<Locale>();
      if (!script.isEmpty()) {
        addLevels(list, language, script, country, variant);
      }
      addLevels(list, language, "", plainCountry, variant);
      if (language.equals("nn")) {
        list.add(new Locale("no", "", "NO", "NY", null));
        list.add(new Locale("no", "", "NO", "", null));
        list.add(new Locale("no", "", "", "", null));
      } else if (language.equals("no") || language.equals("nb")) {
        String other = language.equals("no") ? "nb" : "no";
        List<Locale> both = new ArrayList<Locale>();
        for (Locale l : list) {
          both.add(l);
          both.add(new Locale(other, l.getScript(), l.getCountry(), l.getVariant(), null));
        }
        list = both;
      }
      list.add(Locale.ROOT);
      List<Locale> unique = new ArrayList<Locale>();
      for (Locale l : list) {
        if (!unique.contains(l)) {
          unique.add(l);
        }
      }
      return unique;
    }

    /** language_script_country_variant with ever fewer variant parts, then shorter. */
    private static void addLevels(List<Locale> list, String language, String script,
                                  String country, String variant) {
      if (!variant.isEmpty()) {
        String v = variant;
        while (true) {
          list.add(new Locale(language, script, country, v, null));
          int cut = v.lastIndexOf('_');
          if (cut < 0) {
            break;
          }
          v = v.substring(0, cut);
        }
      }
      if (!country.isEmpty()) {
        list.add(new Locale(language, script, country, "", null));
      }
      if (!language.isEmpty() || !script.isEmpty()) {
        list.add(new Locale(language, script, "", "", null));
      }
    }

    public Locale getFallbackLocale(String baseName, Locale locale) {
      if (baseName == null) {
        throw new NullPointerException();
      }
      Locale defaultLocale = Locale.getDefault();
      return locale.equals(defaultLocale) ? null : defaultLocale;
    }

    public ResourceBundle newBundle(String baseName, Locale locale, String format,
                                    ClassLoader loader, boolean reload)
        throws IllegalAccessException, InstantiationException, IOException {
      String bundleName = toBundleName(baseName, locale);
      if (format.equals("java.class")) {
        Class<?> c;
        try {
          c = Class.forName(bundleName, false, loader);
        } catch (ClassNotFoundException e) {
          return null;
        }
        if (!ResourceBundle.class.isAssignableFrom(c)) {
          throw new ClassCastException(c.getName() + " cannot be cast to ResourceBundle");
        }
        return (ResourceBundle) c.newInstance();
      }
      if (format.equals("java.properties")) {
        if (bundleName.contains("://")) {
          return null;
        }
        InputStream in = loader.getResourceAsStream(toResourceName(bundleName, "properties"));
        if (in == null) {
          return null;
        }
        try {
          return new PropertyResourceBundle(in);
        } finally {
          in.close();
        }
      }
      throw new IllegalArgumentException("unknown format: " + format);
    }

    public long getTimeToLive(String baseName, Locale locale) {
      if (baseName == null || locale == null) {
        throw new NullPointerException();
      }
      return TTL_NO_EXPIRATION_CONTROL;
    }

    /** Whether the bundle's class or properties file changed on disk since it was loaded. */
    public boolean needsReload(String baseName, Locale locale, String format,
                               ClassLoader loader, ResourceBundle bundle, long loadTime) {
      if (bundle == null) {
        throw new NullPointerException();
      }
      String bundleName = toBundleName(baseName, locale);
      String resource = format.equals("java.class") ? toResourceName(bundleName, "class")
                                                    : toResourceName(bundleName, "properties");
      URL url = loader.getResource(resource);
      if (url == null || !url.getProtocol().equals("file")) {
        return false;
      }
      return new File(url.getPath()).lastModified() >= loadTime;
    }

    public String toBundleName(String baseName, Locale locale) {
      if (locale == Locale.ROOT) {
        return baseName;
      }
      String language = locale.getLanguage();
      String script = locale.getScript();
      String country = locale.getCountry();
      String variant = locale.getVariant();
      if (language.isEmpty() && script.isEmpty() && country.isEmpty() && variant.isEmpty()) {
        return baseName;
      }
      StringBuilder sb = new StringBuilder(baseName).append('_').append(language);
      if (!script.isEmpty()) {
        sb.append('_').append(script);
      }
      if (!country.isEmpty() || !variant.isEmpty()) {
        sb.append('_').append(country);
      }
      if (!variant.isEmpty()) {
        sb.append('_').append(variant);
      }
      return sb.toString();
    }

    public final String toResourceName(String bundleName, String suffix) {
      return bundleName.replace('.', '/') + "." + suffix;
    }
  }
}
