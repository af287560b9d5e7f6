import java.util.IllformedLocaleException;
import java.util.Locale;

/**
 * Locale: constructors and case folding, the compatibility extensions of ja_JP_JP and th_TH_TH,
 * toString's forms, language tags both ways (ill-formed parts, "x-lvariant-", extlang,
 * grandfathered tags, the Unicode extension's attributes and keywords), equals and hashCode, the
 * constants and the default, and Locale.Builder. Hebrew, Yiddish and Indonesian are left out:
 * Java 8 keeps their old codes, java 17 does not.
 */
public class Locales {
  interface Build {
    Object build();
  }

  static void t(String what, Build b) {
    try {
      System.out.println(what + ": [" + b.build() + "]");
    } catch (IllformedLocaleException e) {
      System.out.println(what + ": " + e + " index=" + e.getErrorIndex());
    } catch (RuntimeException e) {
      System.out.println(what + ": " + e.getClass().getName());
    }
  }

  /** Locale.Builder: every setter, its checks and texts, and the special cases of setLocale. */
  static void builders() {
    t("lang", () -> new Locale.Builder().setLanguage("EN").setRegion("us").setScript("latn")
        .setVariant("posix-1996").build());
    t("lang bad", () -> new Locale.Builder().setLanguage("e1"));
    t("lang null", () -> new Locale.Builder().setLanguage(null).build());
    t("lang long", () -> new Locale.Builder().setLanguage("abcdefghi"));
    t("script bad", () -> new Locale.Builder().setScript("Lat"));
    t("region bad", () -> new Locale.Builder().setRegion("U"));
    t("variant bad", () -> new Locale.Builder().setVariant("ab"));
    t("variant bad2", () -> new Locale.Builder().setVariant("posix_ab"));
    t("variant under", () -> new Locale.Builder().setLanguage("en").setVariant("posix_12345")
        .build());
    t("ext", () -> new Locale.Builder().setLanguage("en").setExtension('a', "Abc-DEF")
        .setExtension('x', "Foo-bar").build());
    t("ext bad", () -> new Locale.Builder().setExtension('a', "a"));
    t("ext key", () -> new Locale.Builder().setExtension('$', "abc"));
    t("ext u", () -> new Locale.Builder().setLanguage("en").setExtension('u', "nu-thai-attr")
        .build());
    t("ext u2", () -> new Locale.Builder().setLanguage("en")
        .setExtension('u', "attr-nu-thai-ca-buddhist").setUnicodeLocaleKeyword("co", "phonebk")
        .addUnicodeLocaleAttribute("zzz").build());
    t("ukw bad", () -> new Locale.Builder().setUnicodeLocaleKeyword("c", "x"));
    t("ukw type bad", () -> new Locale.Builder().setUnicodeLocaleKeyword("ca", "x"));
    t("ukw remove", () -> new Locale.Builder().setLanguage("en")
        .setUnicodeLocaleKeyword("ca", "japanese").setUnicodeLocaleKeyword("ca", null).build());
    t("attr bad", () -> new Locale.Builder().addUnicodeLocaleAttribute("ab"));
    t("attr remove", () -> new Locale.Builder().setLanguage("en").addUnicodeLocaleAttribute("abc")
        .addUnicodeLocaleAttribute("def").removeUnicodeLocaleAttribute("abc").build());
    t("tag", () -> new Locale.Builder().setLanguageTag("en-Latn-US-u-ca-gregory").build());
    t("tag bad", () -> new Locale.Builder().setLanguageTag("en-US-!!"));
    t("tag bad2", () -> new Locale.Builder().setLanguageTag("en_US"));
    t("tag empty", () -> new Locale.Builder().setLanguage("fr").setLanguageTag("").build());
    t("tag gf", () -> new Locale.Builder().setLanguageTag("i-klingon").build());
    t("locale", () -> new Locale.Builder().setLocale(new Locale("ja","JP","JP")).build());
    t("locale bad", () -> new Locale.Builder().setLocale(new Locale("en","US","a")));
    t("locale bad2", () -> new Locale.Builder().setLocale(new Locale("e1","US")));
    t("clear", () -> new Locale.Builder().setLanguage("en").setExtension('a',"bcd")
        .clearExtensions().build());
    t("clear2", () -> new Locale.Builder().setLanguage("en").clear().build());
    t("ext remove", () -> new Locale.Builder().setLanguage("en").setExtension('a',"bcd")
        .setExtension('a', "").build());
    t("x lvariant", () -> new Locale.Builder().setLanguage("en").setExtension('x', "lvariant-abc")
        .build());
    t("empty", () -> new Locale.Builder().build());
    t("region num", () -> new Locale.Builder().setRegion("419").setLanguage("es").build());
    t("ext x bad", () -> new Locale.Builder().setExtension('x', "abcdefghi"));
    t("variant dash", () -> new Locale.Builder().setLanguage("de").setVariant("1901-POSIX")
        .build());
    t("attr null", () -> new Locale.Builder().addUnicodeLocaleAttribute(null));
    IllformedLocaleException plain = new IllformedLocaleException("text");
    System.out.println(plain.getMessage() + " " + plain.getErrorIndex() + " "
        + new IllformedLocaleException().getMessage() + " "
        + new IllformedLocaleException("at", -3).getMessage());
  }

  public static void main(String[] args) {
    builders();
    Locale[] made = {
      new Locale("EN", "us"), new Locale("", "GB"), new Locale("en", "US", "WIN"),
      new Locale("de", "", "POSIX"), new Locale("", "", "X"), new Locale("ja", "JP", "JP"),
      new Locale("th", "TH", "TH"), new Locale("no", "NO", "NY"), new Locale("en", "US", "a_b-c"),
      new Locale("en", "US", "abcde_fg"), new Locale("xx123"), new Locale("en", "123"),
      new Locale("en", "U1"), new Locale("", "", ""), Locale.ROOT, new Locale("EN", "", "windows"),
      new Locale("en", "US", "POSIX_1234"), new Locale("\u0130", "\u0131"),
      Locale.US, Locale.UK, Locale.CANADA_FRENCH, Locale.PRC, Locale.TAIWAN, Locale.JAPAN,
    };
    for (Locale l : made) {
      System.out.println("[" + l + "] lang=" + l.getLanguage() + " country=" + l.getCountry()
          + " var=" + l.getVariant() + " script=" + l.getScript() + " tag=" + l.toLanguageTag()
          + " ext=" + l.getExtensionKeys() + " back=" + Locale.forLanguageTag(l.toLanguageTag())
          + " hash=" + l.hashCode());
    }
    String[] tags = {
      "en-US", "zh-Hans-CN", "de-DE-1996", "en-US-x-lvariant-POSIX", "und", "i-klingon",
      "zh-min-nan", "en-GB-oed", "art-lojban", "zh-yue-HK", "en-Latn-US-u-ca-gregory-x-foo",
      "EN-us", "en_US", "en-US-!!", "sr-Latn-RS-a-abc-b-def", "ja-JP-u-ca-japanese", "x-private",
      "en-a", "qaa-Qaaa-QM-x-southern", "no-bok", "i-default", "en-u-attr-co-phonebk", "",
      "en-US-POSIX-x-lvariant-AB-CD", "de-419-DE", "cel-gaulish", "i-enochian", "I-KLINGON",
      "i-klingon-x-foo", "zh-min-nan-TW", "de-DE-POSIX-1996", "de-de-posix",
      "ja-JP-x-lvariant-JP", "x-lvariant-A", "en-x-a-lvariant-b_c", "en-US-u-nu-thai-ca-x",
      "en-u-ca-buddhist-nu", "zh-cmn-yue-wuu-abc-Hant", "en-US-x-LVARIANT-abc",
      "und-x-lvariant-A", "en-US-POSIX-POSIX", "a-b", "en-US-x", "en-US-u", "en-b-abc-b-def",
      "sgn-CH-DE", "zh-guoyu",
    };
    for (String t : tags) {
      Locale l = Locale.forLanguageTag(t);
      System.out.println(t + " -> [" + l + "] " + l.getLanguage() + "|" + l.getScript() + "|"
          + l.getCountry() + "|" + l.getVariant() + "|" + l.getExtensionKeys() + " "
          + l.getExtension('u') + " " + l.getExtension('x') + " tag=" + l.toLanguageTag()
          + " ukeys=" + l.getUnicodeLocaleKeys() + " attrs=" + l.getUnicodeLocaleAttributes()
          + " ca=" + l.getUnicodeLocaleType("ca") + " nu=" + l.getUnicodeLocaleType("nu")
          + " hash=" + l.hashCode());
    }
    Locale a = Locale.forLanguageTag("en-US-u-ca-gregory");
    Locale b = Locale.forLanguageTag("EN-us-U-CA-Gregory");
    System.out.println(a.equals(b) + " " + a.equals(Locale.US) + " " + Locale.US.equals(
        new Locale("en", "US")) + " " + (a.hashCode() == b.hashCode()) + " "
        + a.equals(a.clone()));
    try {
      a.getExtension('$');
    } catch (IllegalArgumentException e) {
      System.out.println(e.getMessage());
    }
    try {
      a.getUnicodeLocaleType("c");
    } catch (IllegalArgumentException e) {
      System.out.println(e.getMessage());
    }
    try {
      new Locale("en", null);
    } catch (NullPointerException e) {
      System.out.println("NullPointerException");
    }
    System.out.println(Locale.getDefault() + " " + Locale.getDefault(Locale.Category.FORMAT) + " "
        + Locale.getDefault(Locale.Category.DISPLAY));
    Locale.setDefault(Locale.Category.FORMAT, Locale.GERMANY);
    System.out.println(Locale.getDefault() + " " + Locale.getDefault(Locale.Category.FORMAT) + " "
        + Locale.getDefault(Locale.Category.DISPLAY));
    Locale.setDefault(Locale.FRANCE);
    System.out.println(Locale.getDefault() + " " + Locale.getDefault(Locale.Category.FORMAT) + " "
        + Locale.getDefault(Locale.Category.DISPLAY));
    try {
      Locale.setDefault(null);
    } catch (NullPointerException e) {
      System.out.println(e.getMessage());
    }
  }
}
