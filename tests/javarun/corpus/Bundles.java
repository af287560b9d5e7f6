import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.StringReader;
import java.io.ByteArrayInputStream;
import java.net.URL;
import java.net.URLClassLoader;
import java.util.*;

/** ResourceBundle: candidate locales, class and properties bundles, fallback, chains, texts. */
public class Bundles {
  public static class Msgs extends ListResourceBundle {
    protected Object[][] getContents() {
      return new Object[][] {{"hello", "hello (root class)"}, {"only.root", "root"}, {"array", new String[] {"a", "b"}}, {"number", 42}};
    }
  }

  public static class Msgs_fr extends ListResourceBundle {
    protected Object[][] getContents() {
      return new Object[][] {{"hello", "bonjour"}};
    }
  }

  public static class Msgs_de_CH extends ListResourceBundle {
    protected Object[][] getContents() {
      return new Object[][] {{"hello", "grüezi"}};
    }
  }

  public static class NotABundle {}

  static File root;

  static void write(String name, String text) throws IOException {
    File f = new File(root, name);
    f.getParentFile().mkdirs();
    FileOutputStream out = new FileOutputStream(f);
    out.write(text.getBytes("ISO-8859-1"));
    out.close();
  }

  static String chain(ResourceBundle b) {
    return "[" + b.getLocale() + " " + b.getClass().getSimpleName() + " " + b.getBaseBundleName() + "]";
  }

  static String sorted(Set<String> keys) {
    return new TreeSet<String>(keys).toString();
  }

  static String keys(Enumeration<String> e) {
    List<String> l = new ArrayList<String>();
    while (e.hasMoreElements()) {
      l.add(e.nextElement());
    }
    Collections.sort(l);
    return l.toString();
  }

  public static void main(String[] args) throws Exception {
    Locale.setDefault(Locale.ENGLISH);
    ResourceBundle.Control c = ResourceBundle.Control.getControl(ResourceBundle.Control.FORMAT_DEFAULT);
    String[] tags = {"", "en", "en-US", "en-US-POSIX", "de-CH-1996-fonipa", "sr-Latn-RS", "sr-Latn", "zh", "zh-TW", "zh-CN", "zh-HK", "zh-SG", "zh-MO",
        "zh-Hans", "zh-Hant", "zh-Hant-CN", "zh-Hans-TW", "zh-US", "no", "no-NO", "nb", "nb-NO", "nn", "nn-NO", "nn-SE", "th-TH-u-nu-thai", "und-US"};
    for (String t : tags) {
      Locale l = Locale.forLanguageTag(t);
      System.out.println(t + " -> " + c.getCandidateLocales("b", l) + " " + c.toBundleName("b", l));
    }
    Locale[] odd = {new Locale("no", "NO", "NY"), new Locale("", "US", "X_Y"), new Locale("", "", "X"), new Locale("en", "", "X"), new Locale("de", "DE", "A_B_C")};
    for (Locale l : odd) {
      System.out.println(l + " -> " + c.getCandidateLocales("b", l) + " " + c.toBundleName("b", l));
    }
    System.out.println(c.getFormats("b") + " " + c.getFallbackLocale("b", Locale.ENGLISH) + " " + c.getFallbackLocale("b", Locale.FRENCH) + " " + c.getTimeToLive("b", Locale.ENGLISH) + " " + c.toResourceName("a.b.c", "properties"));
    ResourceBundle.Control nf = ResourceBundle.Control.getNoFallbackControl(ResourceBundle.Control.FORMAT_CLASS);
    System.out.println(nf.getFallbackLocale("b", Locale.FRENCH) + " " + nf.getFormats("b") + " " + ResourceBundle.Control.getControl(ResourceBundle.Control.FORMAT_PROPERTIES).getFormats("x"));
    try {
      ResourceBundle.Control.getControl(Arrays.asList("x"));
    } catch (IllegalArgumentException e) {
      System.out.println(e);
    }
    try {
      c.newBundle("b", Locale.ROOT, "x", Bundles.class.getClassLoader(), false);
    } catch (IllegalArgumentException e) {
      System.out.println(e);
    }
    try {
      ResourceBundle.Control.FORMAT_DEFAULT.add("y");
    } catch (UnsupportedOperationException e) {
      System.out.println("formats are read-only");
    }

    // Class bundles of this program.
    Locale[] targets = {Locale.ROOT, Locale.FRANCE, Locale.FRENCH, new Locale("de", "CH"), new Locale("de", "CH", "X"), Locale.GERMANY, Locale.JAPAN};
    for (Locale l : targets) {
      ResourceBundle b = ResourceBundle.getBundle("Bundles$Msgs", l);
      System.out.println("class " + l + ": " + b.getString("hello") + " " + b.getString("only.root") + " " + chain(b) + " locale " + b.getLocale());
    }
    ResourceBundle r = ResourceBundle.getBundle("Bundles$Msgs", Locale.FRANCE);
    System.out.println("same instance " + (r == ResourceBundle.getBundle("Bundles$Msgs", Locale.FRANCE)) + " " + Arrays.toString(r.getStringArray("array")) + " " + r.getObject("number") + " " + sorted(r.keySet()) + " " + keys(r.getKeys()) + " " + r.containsKey("only.root") + " " + r.containsKey("nope"));
    try {
      r.getString("nope");
    } catch (MissingResourceException e) {
      System.out.println(e + " [" + e.getClassName() + "] [" + e.getKey() + "]");
    }
    try {
      r.getString("number");
    } catch (ClassCastException e) {
      System.out.println("not a string: CCE");
    }
    try {
      r.getObject(null);
    } catch (NullPointerException e) {
      System.out.println("null key: NPE");
    }
    try {
      r.containsKey(null);
    } catch (NullPointerException e) {
      System.out.println("containsKey null: NPE");
    }
    for (String missing : new String[] {"NoSuch", "Bundles$NotABundle"}) {
      try {
        ResourceBundle.getBundle(missing, Locale.FRANCE);
      } catch (MissingResourceException e) {
        System.out.println(e + " [" + e.getClassName() + "] [" + e.getKey() + "] cause " + (e.getCause() == null ? null : e.getCause().getClass().getName()));
      }
    }
    try {
      ResourceBundle.getBundle("NoSuch");
    } catch (MissingResourceException e) {
      System.out.println(e + " [" + e.getClassName() + "]");
    }

    // Properties bundles in a class-path directory, with the default locale's fallback.
    root = new File(System.getProperty("java.io.tmpdir"), "qvm-bundles-" + System.nanoTime());
    root.mkdirs();
    String[] files = {"p/Texts.properties", "p/Texts_en.properties", "p/Texts_fr.properties", "p/Texts_fr_CA.properties", "p/Texts_zh_Hant.properties", "p/Texts_nb.properties", "p/Texts_de_CH_1996.properties"};
    try {
      write(files[0], "greeting=hi (root)\nonly.root=r\nescaped=caf\\u00e9 \\\n  continued\nlatin=\u00e9t\u00e9\n");
      write(files[1], "greeting=hello (en)\n");
      write(files[2], "greeting=salut\nfr.only=oui\n");
      write(files[3], "greeting=allo\n");
      write(files[4], "greeting=\\u4f60\\u597d\n");
      write(files[5], "greeting=hei\n");
      write(files[6], "greeting=gr\\u00fcezi 1996\n");
      URLClassLoader cl = new URLClassLoader(new URL[] {new URL("file:" + root.getPath() + "/")});
      Locale[] ls = {Locale.ROOT, Locale.ENGLISH, Locale.US, Locale.FRANCE, Locale.CANADA_FRENCH, Locale.TAIWAN, Locale.forLanguageTag("zh-HK"), Locale.CHINA, Locale.GERMANY, new Locale("no", "NO"), new Locale("de", "CH", "1996")};
      for (Locale l : ls) {
        ResourceBundle b = ResourceBundle.getBundle("p.Texts", l, cl);
        ResourceBundle nofb = null;
        try {
          nofb = ResourceBundle.getBundle("p.Texts", l, cl, ResourceBundle.Control.getNoFallbackControl(ResourceBundle.Control.FORMAT_PROPERTIES));
        } catch (MissingResourceException e) {
          System.out.println("  " + e);
        }
        System.out.println("props " + l + ": " + b.getString("greeting") + " " + chain(b) + " no fallback " + (nofb == null ? null : chain(nofb)));
      }
      ResourceBundle fr = ResourceBundle.getBundle("p.Texts", Locale.CANADA_FRENCH, cl);
      System.out.println("fr_CA keys " + sorted(fr.keySet()) + " " + keys(fr.getKeys()) + " " + fr.getString("fr.only") + " " + fr.getString("escaped") + " " + fr.getString("latin").length());
      try {
        fr.getString("nope");
      } catch (MissingResourceException e) {
        System.out.println(e + " [" + e.getClassName() + "]");
      }
      ResourceBundle.clearCache(cl);
      System.out.println("after clearCache new instance " + (fr != ResourceBundle.getBundle("p.Texts", Locale.CANADA_FRENCH, cl)));
      ResourceBundle onlyClass = null;
      try {
        onlyClass = ResourceBundle.getBundle("p.Texts", Locale.FRANCE, cl, ResourceBundle.Control.getControl(ResourceBundle.Control.FORMAT_CLASS));
      } catch (MissingResourceException e) {
        System.out.println("class format only: " + e);
      }
      System.out.println(onlyClass == null ? null : onlyClass.getClass().getName());
      ResourceBundle.Control counting = new ResourceBundle.Control() {
        public List<Locale> getCandidateLocales(String baseName, Locale locale) {
          return Arrays.asList(Locale.FRENCH, Locale.ROOT);
        }

        public long getTimeToLive(String baseName, Locale locale) {
          return TTL_DONT_CACHE;
        }

        public Locale getFallbackLocale(String baseName, Locale locale) {
          return null;
        }
      };
      ResourceBundle own = ResourceBundle.getBundle("p.Texts", Locale.JAPAN, cl, counting);
      System.out.println("own control " + chain(own) + " cached " + (own == ResourceBundle.getBundle("p.Texts", Locale.JAPAN, cl, counting)));
    } finally {
      for (String f : files) {
        new File(root, f).delete();
      }
      new File(root, "p").delete();
      root.delete();
    }
    PropertyResourceBundle pr = new PropertyResourceBundle(new StringReader("a=1\nb = two\n"));
    System.out.println("reader bundle " + pr.getString("b") + " " + sorted(pr.keySet()) + " " + pr.getLocale() + " " + pr.getBaseBundleName() + " " + pr.handleGetObject("zz"));
    PropertyResourceBundle ps = new PropertyResourceBundle(new ByteArrayInputStream("k=\\u0041\u00ff".getBytes("ISO-8859-1")));
    System.out.println("stream bundle " + ps.getString("k") + " " + (int) ps.getString("k").charAt(1));
    ListResourceBundle bad = new ListResourceBundle() {
      protected Object[][] getContents() {
        return new Object[][] {{"k", null}};
      }
    };
    try {
      bad.getObject("k");
    } catch (NullPointerException e) {
      System.out.println("null value: NPE");
    }
  }
}
