package java.util;

import java.io.Serializable;

/**
 * A language, script, country (region) and variant, with BCP 47 extensions. Language and country
 * are case-folded in ASCII; "he", "yi" and "id" read as Java 8's "iw", "ji" and "in" (their
 * language tags use the new codes). The default is "en" until the user.language properties are
 * read. Display names and the ISO tables wait for the locale data.
 */
public final class Locale implements Cloneable, Serializable {
  private static final long serialVersionUID = 9149081749638150636L;

  /** The kinds of default locale. */
  public enum Category {
    DISPLAY,
    FORMAT
  }

  public static final Locale ENGLISH = new Locale("en", "");
  public static final Locale FRENCH = new Locale("fr", "");
  public static final Locale GERMAN = new Locale("de", "");
  public static final Locale ITALIAN = new Locale("it", "");
  public static final Locale JAPANESE = new Locale("ja", "");
  public static final Locale KOREAN = new Locale("ko", "");
  public static final Locale CHINESE = new Locale("zh", "");
  public static final Locale SIMPLIFIED_CHINESE = new Locale("zh", "CN");
  public static final Locale TRADITIONAL_CHINESE = new Locale("zh", "TW");
  public static final Locale FRANCE = new Locale("fr", "FR");
  public static final Locale GERMANY = new Locale("de", "DE");
  public static final Locale ITALY = new Locale("it", "IT");
  public static final Locale JAPAN = new Locale("ja", "JP");
  public static final Locale KOREA = new Locale("ko", "KR");
  public static final Locale CHINA = SIMPLIFIED_CHINESE;
  public static final Locale PRC = SIMPLIFIED_CHINESE;
  public static final Locale TAIWAN = TRADITIONAL_CHINESE;
  public static final Locale UK = new Locale("en", "GB");
  public static final Locale US = new Locale("en", "US");
  public static final Locale CANADA = new Locale("en", "CA");
  public static final Locale CANADA_FRENCH = new Locale("fr", "CA");
  public static final Locale ROOT = new Locale("", "");

  /** The private use extension's key. */
  public static final char PRIVATE_USE_EXTENSION = 'x';
  /** The Unicode locale extension's key. */
  public static final char UNICODE_LOCALE_EXTENSION = 'u';

  private static Locale defaultLocale;
  private static Locale defaultDisplay;
  private static Locale defaultFormat;

  private final String language;
  private final String script;
  private final String country;
  private final String variant;
  /** Extension values by lower-case key; 'u' in its canonical order. */
  private final TreeMap<Character, String> extensions;

  public Locale(String language, String country, String variant) {
    if (language == null || country == null || variant == null) {
      throw new NullPointerException();
    }
    this.language = oldCode(LanguageTags.lower(language));
    this.script = "";
    this.country = LanguageTags.upper(country);
    this.variant = variant;
    this.extensions = compatibilityExtensions(this.language, this.country, variant, null);
  }

  public Locale(String language, String country) {
    this(language, country, "");
  }

  public Locale(String language) {
    this(language, "", "");
  }

  /** A locale of checked, case-folded parts; extensions by key (null for none). */
  Locale(String language, String script, String country, String variant,
      TreeMap<Character, String> extensions) {
    this.language = oldCode(language);
    this.script = script;
    this.country = country;
    this.variant = variant;
    this.extensions = compatibilityExtensions(this.language, country, variant, extensions);
  }

  /** Java 8 keeps the withdrawn codes for Hebrew, Yiddish and Indonesian. */
  private static String oldCode(String language) {
    switch (language) {
      case "he":
        return "iw";
      case "yi":
        return "ji";
      case "id":
        return "in";
      default:
        return language;
    }
  }

  /** ja_JP_JP and th_TH_TH carry the calendar and digits they stood for, when none are given. */
  private static TreeMap<Character, String> compatibilityExtensions(String language,
      String country, String variant, TreeMap<Character, String> given) {
    TreeMap<Character, String> ext = given == null ? new TreeMap<Character, String>() : given;
    if (ext.isEmpty()) {
      if (language.equals("ja") && country.equals("JP") && variant.equals("JP")) {
        ext.put('u', "ca-japanese");
      } else if (language.equals("th") && country.equals("TH") && variant.equals("TH")) {
        ext.put('u', "nu-thai");
      }
    }
    return ext;
  }

  /** The default locale: "en" until the user.language properties are read. */
  public static synchronized Locale getDefault() {
    if (defaultLocale == null) {
      defaultLocale = ENGLISH;
    }
    return defaultLocale;
  }

  public static synchronized Locale getDefault(Category category) {
    if (category == null) {
      throw new NullPointerException();
    }
    Locale chosen = category == Category.DISPLAY ? defaultDisplay : defaultFormat;
    return chosen != null ? chosen : getDefault();
  }

  /** Sets the default locale and that of every category. */
  public static synchronized void setDefault(Locale newLocale) {
    if (newLocale == null) {
      throw new NullPointerException("Can't set default locale to NULL");
    }
    defaultLocale = newLocale;
    defaultDisplay = newLocale;
    defaultFormat = newLocale;
  }

  public static synchronized void setDefault(Category category, Locale newLocale) {
    if (category == null) {
      throw new NullPointerException("Category cannot be NULL");
    }
    if (newLocale == null) {
      throw new NullPointerException("Can't set default locale to NULL");
    }
    if (category == Category.DISPLAY) {
      defaultDisplay = newLocale;
    } else {
      defaultFormat = newLocale;
    }
  }

  public String getLanguage() {
    return language;
  }

  public String getScript() {
    return script;
  }

  public String getCountry() {
    return country;
  }

  public String getVariant() {
    return variant;
  }

  /** The extension's value, or null. */
  public String getExtension(char key) {
    if (!LanguageTags.isExtensionKey(key)) {
      throw new IllegalArgumentException("Ill-formed extension key: " + key);
    }
    return extensions.get(Character.toLowerCase(key));
  }

  public Set<Character> getExtensionKeys() {
    return Collections.unmodifiableSet(new TreeSet<Character>(extensions.keySet()));
  }

  public Set<String> getUnicodeLocaleAttributes() {
    return Collections.unmodifiableSet(LanguageTags.unicodeAttributes(extensions.get('u')));
  }

  /** The type of a Unicode locale keyword: "" for a keyword without one, null if absent. */
  public String getUnicodeLocaleType(String key) {
    if (key == null) {
      throw new NullPointerException();
    }
    if (!LanguageTags.isUnicodeKey(key)) {
      throw new IllegalArgumentException("Ill-formed Unicode locale key: " + key);
    }
    return LanguageTags.unicodeKeywords(extensions.get('u')).get(LanguageTags.lower(key));
  }

  public Set<String> getUnicodeLocaleKeys() {
    return Collections.unmodifiableSet(
        LanguageTags.unicodeKeywords(extensions.get('u')).keySet());
  }

  /** The extensions as "u-ca-japanese-x-foo": keys in order, private use last. */
  private String extensionText() {
    StringBuilder sb = new StringBuilder();
    for (Map.Entry<Character, String> e : extensions.entrySet()) {
      if (e.getKey() != 'x') {
        if (sb.length() > 0) {
          sb.append('-');
        }
        sb.append(e.getKey()).append('-').append(e.getValue());
      }
    }
    String x = extensions.get('x');
    if (x != null) {
      if (sb.length() > 0) {
        sb.append('-');
      }
      sb.append("x-").append(x);
    }
    return sb.toString();
  }

  /** "en", "de_DE", "_GB", "en_US_WIN", "de__POSIX", "zh_CN_#Hans", "th_TH_TH_#u-nu-thai". */
  @Override
  public String toString() {
    boolean l = !language.isEmpty();
    boolean s = !script.isEmpty();
    boolean r = !country.isEmpty();
    boolean v = !variant.isEmpty();
    boolean e = !extensions.isEmpty();
    StringBuilder sb = new StringBuilder(language);
    if (r || (l && (v || s || e))) {
      sb.append('_').append(country);
    }
    if (v && (l || r)) {
      sb.append('_').append(variant);
    }
    if (s && (l || r)) {
      sb.append("_#").append(script);
    }
    if (e && (l || r)) {
      sb.append('_');
      if (!s) {
        sb.append('#');
      }
      sb.append(extensionText());
    }
    return sb.toString();
  }

  /** The BCP 47 tag: ill-formed parts left out, a variant that is no tag's as "x-lvariant-". */
  public String toLanguageTag() {
    return LanguageTags.toTag(language, script, country, variant, extensions);
  }

  /** The locale of a BCP 47 tag, read up to its first ill-formed part. */
  public static Locale forLanguageTag(String languageTag) {
    return LanguageTags.parse(languageTag);
  }

  TreeMap<Character, String> extensionMap() {
    return new TreeMap<Character, String>(extensions);
  }

  @Override
  public Object clone() {
    try {
      return super.clone();
    } catch (CloneNotSupportedException e) {
      throw new InternalError(e);
    }
  }

  @Override
  public int hashCode() {
    int h = language.hashCode();
    h = 31 * h + script.hashCode();
    h = 31 * h + country.hashCode();
    h = 31 * h + variant.hashCode();
    return extensions.isEmpty() ? h : h ^ extensionText().hashCode();
  }

  @Override
  public boolean equals(Object obj) {
    if (this == obj) {
      return true;
    }
    if (!(obj instanceof Locale)) {
      return false;
    }
    Locale o = (Locale) obj;
    return language.equals(o.language) && script.equals(o.script) && country.equals(o.country)
        && variant.equals(o.variant) && extensions.equals(o.extensions);
  }
}
