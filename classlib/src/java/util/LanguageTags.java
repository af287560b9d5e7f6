package java.util;

/**
 * BCP 47 language tags for Locale: the subtag forms, ASCII case folding, the Unicode locale
 * extension's attributes and keywords, writing a locale's tag and reading a tag leniently (up to
 * its first ill-formed subtag), with the grandfathered tags of RFC 5646 as java reads them.
 */
final class LanguageTags {
  private LanguageTags() {}

  /** RFC 5646's grandfathered tags and the tags java reads them as. */
  private static final String[] GRANDFATHERED = {
    "art-lojban", "jbo", "cel-gaulish", "xtg-x-cel-gaulish", "en-gb-oed", "en-GB-x-oed",
    "i-ami", "ami", "i-bnn", "bnn", "i-default", "en-x-i-default", "i-enochian",
    "und-x-i-enochian", "i-hak", "hak", "i-klingon", "tlh", "i-lux", "lb", "i-mingo",
    "see-x-i-mingo", "i-navajo", "nv", "i-pwn", "pwn", "i-tao", "tao", "i-tay", "tay", "i-tsu",
    "tsu", "no-bok", "nb", "no-nyn", "nn", "sgn-be-fr", "sfb", "sgn-be-nl", "vgt", "sgn-ch-de",
    "sgg", "zh-guoyu", "cmn", "zh-hakka", "hak", "zh-min", "nan-x-zh-min", "zh-min-nan", "nan",
    "zh-xiang", "hsn",
  };

  static String lower(String s) {
    StringBuilder sb = null;
    for (int i = 0; i < s.length(); i++) {
      char c = s.charAt(i);
      if (c >= 'A' && c <= 'Z') {
        if (sb == null) {
          sb = new StringBuilder(s);
        }
        sb.setCharAt(i, (char) (c + 32));
      }
    }
    return sb == null ? s : sb.toString();
  }

  static String upper(String s) {
    StringBuilder sb = null;
    for (int i = 0; i < s.length(); i++) {
      char c = s.charAt(i);
      if (c >= 'a' && c <= 'z') {
        if (sb == null) {
          sb = new StringBuilder(s);
        }
        sb.setCharAt(i, (char) (c - 32));
      }
    }
    return sb == null ? s : sb.toString();
  }

  private static String title(String s) {
    return s.isEmpty() ? s : upper(s.substring(0, 1)) + lower(s.substring(1));
  }

  private static boolean isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  }

  private static boolean isDigit(char c) {
    return c >= '0' && c <= '9';
  }

  private static boolean all(String s, boolean alpha, boolean digit) {
    for (int i = 0; i < s.length(); i++) {
      char c = s.charAt(i);
      if (!((alpha && isAlpha(c)) || (digit && isDigit(c)))) {
        return false;
      }
    }
    return true;
  }

  static boolean isLanguage(String s) {
    return s.length() >= 2 && s.length() <= 8 && all(s, true, false);
  }

  static boolean isExtlang(String s) {
    return s.length() == 3 && all(s, true, false);
  }

  static boolean isScript(String s) {
    return s.length() == 4 && all(s, true, false);
  }

  static boolean isRegion(String s) {
    return (s.length() == 2 && all(s, true, false)) || (s.length() == 3 && all(s, false, true));
  }

  static boolean isVariant(String s) {
    int n = s.length();
    if (n >= 5 && n <= 8) {
      return all(s, true, true);
    }
    return n == 4 && isDigit(s.charAt(0)) && all(s, true, true);
  }

  static boolean isExtensionSubtag(String s) {
    return s.length() >= 2 && s.length() <= 8 && all(s, true, true);
  }

  static boolean isPrivateUseSubtag(String s) {
    return s.length() >= 1 && s.length() <= 8 && all(s, true, true);
  }

  /** A key of an extension: a letter or digit other than 'x', or 'x' itself. */
  static boolean isExtensionKey(char c) {
    return isAlpha(c) || isDigit(c);
  }

  static boolean isUnicodeKey(String s) {
    return s.length() == 2 && all(s, true, true);
  }

  private static boolean isUnicodeType(String s) {
    return s.length() >= 3 && s.length() <= 8 && all(s, true, true);
  }

  /** The attributes of a 'u' value, in order. */
  static SortedSet<String> unicodeAttributes(String value) {
    TreeSet<String> out = new TreeSet<String>();
    if (value != null) {
      for (String s : value.split("-")) {
        if (isUnicodeKey(s)) {
          break;
        }
        out.add(s);
      }
    }
    return out;
  }

  /** The keywords of a 'u' value by key, in order; a key without a type has "". */
  static SortedMap<String, String> unicodeKeywords(String value) {
    TreeMap<String, String> out = new TreeMap<String, String>();
    if (value == null) {
      return out;
    }
    String key = null;
    StringBuilder type = new StringBuilder();
    for (String s : value.split("-")) {
      if (isUnicodeKey(s)) {
        if (key != null && !out.containsKey(key)) {
          out.put(key, type.toString());
        }
        key = s;
        type.setLength(0);
      } else if (key != null) {
        if (type.length() > 0) {
          type.append('-');
        }
        type.append(s);
      }
    }
    if (key != null && !out.containsKey(key)) {
      out.put(key, type.toString());
    }
    return out;
  }

  /** A 'u' value in canonical order: attributes, then keywords by key. */
  private static String canonicalUnicode(List<String> subtags) {
    TreeSet<String> attributes = new TreeSet<String>();
    TreeMap<String, String> keywords = new TreeMap<String, String>();
    String key = null;
    StringBuilder type = new StringBuilder();
    for (String s : subtags) {
      if (isUnicodeKey(s)) {
        if (key != null && !keywords.containsKey(key)) {
          keywords.put(key, type.toString());
        }
        key = s;
        type.setLength(0);
      } else if (key == null) {
        attributes.add(s);
      } else {
        if (type.length() > 0) {
          type.append('-');
        }
        type.append(s);
      }
    }
    if (key != null && !keywords.containsKey(key)) {
      keywords.put(key, type.toString());
    }
    StringBuilder sb = new StringBuilder();
    for (String a : attributes) {
      sb.append(sb.length() > 0 ? "-" : "").append(a);
    }
    for (Map.Entry<String, String> e : keywords.entrySet()) {
      sb.append(sb.length() > 0 ? "-" : "").append(e.getKey());
      if (!e.getValue().isEmpty()) {
        sb.append('-').append(e.getValue());
      }
    }
    return sb.toString();
  }

  static String toTag(String language, String script, String country, String variant,
      TreeMap<Character, String> extensions) {
    String lang = "";
    if (isLanguage(language)) {
      lang = language.equals("iw") ? "he" : language.equals("ji") ? "yi"
          : language.equals("in") ? "id" : language;
    }
    String scr = isScript(script) ? title(script) : "";
    String reg = isRegion(country) ? upper(country) : "";
    String var = variant;
    if (lang.equals("no") && reg.equals("NO") && var.equals("NY")) {
      lang = "nn";
      var = "";
    }
    List<String> variants = new ArrayList<String>();
    String privateVariant = null;
    if (!var.isEmpty()) {
      String[] parts = var.split("_", -1);
      int i = 0;
      while (i < parts.length && isVariant(parts[i])) {
        variants.add(parts[i]);
        i++;
      }
      StringBuilder rest = new StringBuilder();
      while (i < parts.length && isPrivateUseSubtag(parts[i])) {
        rest.append(rest.length() > 0 ? "-" : "").append(parts[i]);
        i++;
      }
      if (rest.length() > 0) {
        privateVariant = rest.toString();
      }
    }
    String privateUse = extensions.get('x');
    if (privateVariant != null) {
      privateUse = privateUse == null ? "lvariant-" + privateVariant
          : privateUse + "-lvariant-" + privateVariant;
    }
    StringBuilder sb = new StringBuilder();
    boolean subtags = !scr.isEmpty() || !reg.isEmpty() || !variants.isEmpty();
    for (Character k : extensions.keySet()) {
      if (k != 'x') {
        subtags = true;
      }
    }
    if (lang.isEmpty() && (subtags || privateUse == null)) {
      lang = "und";
    }
    sb.append(lang);
    if (!scr.isEmpty()) {
      sb.append('-').append(scr);
    }
    if (!reg.isEmpty()) {
      sb.append('-').append(reg);
    }
    for (String v : variants) {
      sb.append('-').append(v);
    }
    for (Map.Entry<Character, String> e : extensions.entrySet()) {
      if (e.getKey() != 'x') {
        sb.append('-').append(e.getKey()).append('-').append(e.getValue());
      }
    }
    if (privateUse != null) {
      if (sb.length() > 0) {
        sb.append('-');
      }
      sb.append("x-").append(privateUse);
    }
    return sb.toString();
  }

  /** The tag java reads a grandfathered tag as, or null. */
  static String grandfathered(String tag) {
    String lowerTag = lower(tag);
    for (int g = 0; g < GRANDFATHERED.length; g += 2) {
      if (GRANDFATHERED[g].equals(lowerTag)) {
        return GRANDFATHERED[g + 1];
      }
    }
    return null;
  }

  /** The offset of the first subtag a strict reading refuses, -1 if the tag is well-formed. */
  static int firstIllFormed(String tag) {
    String[] s = tag.split("-", -1);
    int[] end = new int[1];
    parse(tag, end);
    if (end[0] >= s.length) {
      return -1;
    }
    int offset = 0;
    for (int i = 0; i < end[0]; i++) {
      offset += s[i].length() + 1;
    }
    return offset;
  }

  static Locale parse(String tag) {
    String fixed = grandfathered(tag);
    return parse(fixed != null ? fixed : tag, new int[1]);
  }

  /** Reads the tag up to its first ill-formed subtag; end[0] receives the subtags read. */
  private static Locale parse(String tag, int[] end) {
    String[] s = tag.split("-", -1);
    int i = 0;
    String language = "";
    String script = "";
    String region = "";
    List<String> variants = new ArrayList<String>();
    TreeMap<Character, String> extensions = new TreeMap<Character, String>();
    if (i < s.length && isLanguage(s[i])) {
      language = lower(s[i++]);
      int extlangs = 0;
      while (i < s.length && extlangs < 3 && isExtlang(s[i])) {
        if (extlangs == 0) {
          language = lower(s[i]);
        }
        extlangs++;
        i++;
      }
      if (i < s.length && isScript(s[i])) {
        script = title(s[i++]);
      }
      if (i < s.length && isRegion(s[i])) {
        region = upper(s[i++]);
      }
      while (i < s.length && isVariant(s[i])) {
        variants.add(s[i++]);
      }
      while (i < s.length && s[i].length() == 1 && isExtensionKey(s[i].charAt(0))
          && Character.toLowerCase(s[i].charAt(0)) != 'x') {
        char key = Character.toLowerCase(s[i].charAt(0));
        if (extensions.containsKey(key)) {
          break;
        }
        int j = i + 1;
        List<String> value = new ArrayList<String>();
        while (j < s.length && isExtensionSubtag(s[j])) {
          value.add(lower(s[j++]));
        }
        if (value.isEmpty()) {
          break;
        }
        if (key == 'u') {
          extensions.put(key, canonicalUnicode(value));
        } else {
          extensions.put(key, String.join("-", value));
        }
        i = j;
      }
    }
    if (i < s.length && s[i].length() == 1 && Character.toLowerCase(s[i].charAt(0)) == 'x') {
      int j = i + 1;
      List<String> value = new ArrayList<String>();
      while (j < s.length && isPrivateUseSubtag(s[j])) {
        value.add(s[j++]);
      }
      if (!value.isEmpty()) {
        // "lvariant" followed by subtags carries the parts of a variant that no tag has.
        int lv = -1;
        for (int k = 0; k < value.size(); k++) {
          if (lower(value.get(k)).equals("lvariant") && k + 1 < value.size()) {
            lv = k;
            break;
          }
        }
        if (lv >= 0) {
          for (int k = lv + 1; k < value.size(); k++) {
            variants.add(value.get(k));
          }
          value = value.subList(0, lv);
        }
        if (!value.isEmpty()) {
          List<String> lowered = new ArrayList<String>();
          for (String v : value) {
            lowered.add(lower(v));
          }
          extensions.put('x', String.join("-", lowered));
        }
        i = j;
      }
    }
    end[0] = i;
    if (language.equals("und")) {
      language = "";
    }
    return new Locale(language, script, region, String.join("_", variants), extensions);
  }
}
