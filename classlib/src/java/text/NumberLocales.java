package java.text;

import com.corvantis.vex.data.text.NumberLocaleData;
import java.util.Locale;

/** Finds a locale's number-format record: the locale itself, then its parents, then root. */
final class NumberLocales {
  private NumberLocales() {}

  static String[] recordOf(Locale locale) {
    String[] keys = {locale.toString(),
        locale.getLanguage() + "_" + locale.getCountry() + "_" + locale.getVariant(),
        locale.getLanguage() + "_" + locale.getCountry(), locale.getLanguage(), ""};
    for (String key : keys) {
      String record = NumberLocaleData.of(key);
      if (record != null) {
        return split(record);
      }
    }
    throw new InternalError("no root number data");
  }

  private static String[] split(String record) {
    String[] fields = new String[NumberLocaleData.PERCENT_PATTERN + 1];
    int start = 0;
    for (int i = 0; i < fields.length; i++) {
      int end = record.indexOf(NumberLocaleData.SEPARATOR, start);
      if (end < 0) {
        end = record.length();
      }
      fields[i] = record.substring(start, end);
      start = end + 1;
    }
    return fields;
  }

  static Locale[] available() {
    String[] names = NumberLocaleData.LOCALES;
    Locale[] result = new Locale[names.length];
    for (int i = 0; i < names.length; i++) {
      result[i] = parse(names[i]);
    }
    return result;
  }

  /** A locale from its toString(): language_COUNTRY_variant, then "_#", a script, extensions. */
  private static Locale parse(String name) {
    int hash = name.indexOf("_#");
    String base = hash >= 0 ? name.substring(0, hash) : name;
    String[] parts = base.split("_", -1);
    String language = parts.length > 0 ? parts[0] : "";
    String country = parts.length > 1 ? parts[1] : "";
    String variant = parts.length > 2 ? parts[2] : "";
    if (hash < 0) {
      return new Locale(language, country, variant);
    }
    String extra = name.substring(hash + 2);
    Locale.Builder b = new Locale.Builder();
    if (variant.equals("JP") && language.equals("ja")
        || variant.equals("TH") && language.equals("th")) {
      return new Locale(language, country, variant);
    }
    b.setLanguage(language).setRegion(country);
    if (extra.length() == 4 && extra.indexOf('-') < 0) {
      b.setScript(extra);
    } else {
      int dash = extra.indexOf('_');
      if (dash >= 0) {
        b.setScript(extra.substring(0, dash));
        extra = extra.substring(dash + 1);
      }
      if (extra.startsWith("u-")) {
        b.setExtension('u', extra.substring(2));
      }
    }
    return b.build();
  }
}
