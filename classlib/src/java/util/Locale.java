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
  /** Builds a locale from checked parts; every setter refuses an ill-formed part. */
  public static final class Builder {
    private String language = "";
    private String script = "";
    private String region = "";
    private String variant = "";
    private TreeMap<Character, String> extensions = new TreeMap<Character, String>();
    private TreeSet<String> attributes = new TreeSet<String>();
    private TreeMap<String, String> keywords = new TreeMap<String, String>();

    public Builder() {}

    /** Takes the locale's parts; ja_JP_JP and th_TH_TH lose their variant, kept as extension. */
    public Builder setLocale(Locale locale) {
      if (locale == null) {
        throw new NullPointerException();
      }
      String lang = checked(locale.getLanguage(), "language");
      String scr = locale.getScript();
      if (!scr.isEmpty() && !LanguageTags.isScript(scr)) {
        throw new IllformedLocaleException("Ill-formed script: " + scr, 0);
      }
      String reg = locale.getCountry();
      if (!reg.isEmpty() && !LanguageTags.isRegion(reg)) {
        throw new IllformedLocaleException("Ill-formed region: " + reg, 0);
      }
      String var = locale.getVariant();
      TreeMap<Character, String> ext = locale.extensionMap();
      if ((lang.equals("ja") && reg.equals("JP") && var.equals("JP"))
          || (lang.equals("th") && reg.equals("TH") && var.equals("TH"))) {
        var = "";
      }
      var = checkedVariant(var);
      clear();
      language = lang;
      script = scr;
      region = reg;
      variant = var;
      for (Map.Entry<Character, String> e : ext.entrySet()) {
        setExtension(e.getKey(), e.getValue());
      }
      return this;
    }

    /** Takes a well-formed BCP 47 tag's parts, or refuses the first subtag out of place. */
    public Builder setLanguageTag(String languageTag) {
      String tag = languageTag;
      String fixed = LanguageTags.grandfathered(tag);
      if (fixed != null) {
        tag = fixed;
      }
      int bad = LanguageTags.firstIllFormed(tag);
      if (bad >= 0) {
        int end = tag.indexOf('-', bad);
        String subtag = tag.substring(bad, end < 0 ? tag.length() : end);
        throw new IllformedLocaleException(subtag.isEmpty() ? "Empty subtag"
            : "Invalid subtag: " + subtag, bad);
      }
      Locale l = LanguageTags.parse(tag);
      clear();
      setLocale(l);
      return this;
    }

    public Builder setLanguage(String language) {
      this.language = checked(language, "language");
      return this;
    }

    private static String checked(String language, String what) {
      if (language == null || language.isEmpty()) {
        return "";
      }
      if (!LanguageTags.isLanguage(language)) {
        throw new IllformedLocaleException("Ill-formed " + what + ": " + language, 0);
      }
      return LanguageTags.lower(language);
    }

    public Builder setScript(String script) {
      if (script == null || script.isEmpty()) {
        this.script = "";
      } else if (!LanguageTags.isScript(script)) {
        throw new IllformedLocaleException("Ill-formed script: " + script, 0);
      } else {
        this.script = LanguageTags.upper(script.substring(0, 1))
            + LanguageTags.lower(script.substring(1));
      }
      return this;
    }

    public Builder setRegion(String region) {
      if (region == null || region.isEmpty()) {
        this.region = "";
      } else if (!LanguageTags.isRegion(region)) {
        throw new IllformedLocaleException("Ill-formed region: " + region, 0);
      } else {
        this.region = LanguageTags.upper(region);
      }
      return this;
    }

    public Builder setVariant(String variant) {
      this.variant = checkedVariant(variant);
      return this;
    }

    /** Subtags split at '_' or '-', each a variant's, joined with '_'. */
    private static String checkedVariant(String variant) {
      if (variant == null || variant.isEmpty()) {
        return "";
      }
      StringBuilder sb = new StringBuilder();
      int start = 0;
      for (int i = 0; i <= variant.length(); i++) {
        if (i == variant.length() || variant.charAt(i) == '_' || variant.charAt(i) == '-') {
          String sub = variant.substring(start, i);
          if (!LanguageTags.isVariant(sub)) {
            throw new IllformedLocaleException("Ill-formed variant: " + variant, start);
          }
          sb.append(sb.length() > 0 ? "_" : "").append(sub);
          start = i + 1;
        }
      }
      return sb.toString();
    }

    /** Sets or (null or "") removes an extension; 'u' replaces the attributes and keywords. */
    public Builder setExtension(char key, String value) {
      if (!LanguageTags.isExtensionKey(key)) {
        throw new IllformedLocaleException("Ill-formed extension key: " + key, 0);
      }
      char k = Character.toLowerCase(key);
      if (value == null || value.isEmpty()) {
        if (k == 'u') {
          attributes.clear();
          keywords.clear();
        }
        extensions.remove(k);
        return this;
      }
      List<String> subtags = new ArrayList<String>();
      int start = 0;
      for (int i = 0; i <= value.length(); i++) {
        if (i == value.length() || value.charAt(i) == '_' || value.charAt(i) == '-') {
          String sub = value.substring(start, i);
          boolean ok = k == 'x' ? LanguageTags.isPrivateUseSubtag(sub)
              : LanguageTags.isExtensionSubtag(sub);
          if (!ok) {
            throw new IllformedLocaleException("Ill-formed extension value: " + value, start);
          }
          subtags.add(LanguageTags.lower(sub));
          start = i + 1;
        }
      }
      if (k == 'u') {
        attributes.clear();
        keywords.clear();
        String keyword = null;
        StringBuilder type = new StringBuilder();
        for (String sub : subtags) {
          if (LanguageTags.isUnicodeKey(sub)) {
            if (keyword != null && !keywords.containsKey(keyword)) {
              keywords.put(keyword, type.toString());
            }
            keyword = sub;
            type.setLength(0);
          } else if (keyword == null) {
            attributes.add(sub);
          } else {
            type.append(type.length() > 0 ? "-" : "").append(sub);
          }
        }
        if (keyword != null && !keywords.containsKey(keyword)) {
          keywords.put(keyword, type.toString());
        }
      } else {
        extensions.put(k, String.join("-", subtags));
      }
      return this;
    }

    /** Sets or (type null) removes a keyword of the Unicode extension. */
    public Builder setUnicodeLocaleKeyword(String key, String type) {
      if (key == null) {
        throw new NullPointerException();
      }
      if (!LanguageTags.isUnicodeKey(key)) {
        throw new IllformedLocaleException("Ill-formed Unicode locale keyword key: " + key, 0);
      }
      String k = LanguageTags.lower(key);
      if (type == null) {
        keywords.remove(k);
        return this;
      }
      if (!type.isEmpty()) {
        int start = 0;
        for (int i = 0; i <= type.length(); i++) {
          if (i == type.length() || type.charAt(i) == '_' || type.charAt(i) == '-') {
            String sub = type.substring(start, i);
            if (sub.length() < 3 || sub.length() > 8 || !LanguageTags.isExtensionSubtag(sub)) {
              throw new IllformedLocaleException("Ill-formed Unicode locale keyword type: "
                  + type, start);
            }
            start = i + 1;
          }
        }
      }
      keywords.put(k, LanguageTags.lower(type).replace('_', '-'));
      return this;
    }

    public Builder addUnicodeLocaleAttribute(String attribute) {
      attributes.add(checkedAttribute(attribute));
      return this;
    }

    public Builder removeUnicodeLocaleAttribute(String attribute) {
      attributes.remove(checkedAttribute(attribute));
      return this;
    }

    private static String checkedAttribute(String attribute) {
      if (attribute == null) {
        throw new NullPointerException();
      }
      if (attribute.length() < 3 || !LanguageTags.isExtensionSubtag(attribute)) {
        throw new IllformedLocaleException("Ill-formed Unicode locale attribute: " + attribute,
            0);
      }
      return LanguageTags.lower(attribute);
    }

    public Builder clear() {
      language = "";
      script = "";
      region = "";
      variant = "";
      clearExtensions();
      return this;
    }

    public Builder clearExtensions() {
      extensions.clear();
      attributes.clear();
      keywords.clear();
      return this;
    }

    /** The locale; private use "lvariant-..." subtags become variant parts. */
    public Locale build() {
      TreeMap<Character, String> ext = new TreeMap<Character, String>(extensions);
      if (!attributes.isEmpty() || !keywords.isEmpty()) {
        StringBuilder u = new StringBuilder();
        for (String a : attributes) {
          u.append(u.length() > 0 ? "-" : "").append(a);
        }
        for (Map.Entry<String, String> e : keywords.entrySet()) {
          u.append(u.length() > 0 ? "-" : "").append(e.getKey());
          if (!e.getValue().isEmpty()) {
            u.append('-').append(e.getValue());
          }
        }
        ext.put('u', u.toString());
      }
      String var = variant;
      String x = ext.get('x');
      if (x != null) {
        String[] parts = x.split("-");
        for (int i = 0; i + 1 < parts.length; i++) {
          if (parts[i].equals("lvariant")) {
            StringBuilder v = new StringBuilder(var);
            for (int j = i + 1; j < parts.length; j++) {
              v.append(v.length() > 0 ? "_" : "").append(parts[j]);
            }
            var = v.toString();
            StringBuilder rest = new StringBuilder();
            for (int j = 0; j < i; j++) {
              rest.append(j > 0 ? "-" : "").append(parts[j]);
            }
            if (rest.length() == 0) {
              ext.remove('x');
            } else {
              ext.put('x', rest.toString());
            }
            break;
          }
        }
      }
      return new Locale(language, script, region, var, ext);
    }
  }
}
