import java.util.Currency;
import java.util.Locale;
import java.util.TreeMap;

/**
 * Currency: every available currency's code, digits and numeric code, its symbol and display name
 * in a table of locales (fallbacks to the language and ROOT included), the currency of every
 * two-letter country code and the refused ones, the default locale's forms, and the errors.
 */
public class Currencies {
  static final String[] LOCALES = {
    "", "en", "en-US", "en-GB", "en-CA", "en-IN", "de", "de-DE", "de-CH", "de-AT", "fr", "fr-FR",
    "fr-CA", "fr-CH", "ja", "ja-JP", "zh", "zh-CN", "zh-TW", "zh-HK", "ko-KR", "ru-RU", "ar-EG",
    "iw-IL", "he", "id-ID", "pt-BR", "es-ES", "es-MX", "it-IT", "sv", "th-TH", "en-US-POSIX",
    "und-CH", "sr-RS", "sr-Latn-RS", "nn-NO", "no-NO-NY", "ja-JP-JP",
  };

  public static void main(String[] args) {
    Locale.setDefault(Locale.US);
    TreeMap<String, Currency> all = new TreeMap<String, Currency>();
    for (Currency c : Currency.getAvailableCurrencies()) {
      all.put(c.getCurrencyCode(), c);
    }
    System.out.println(all.size() + " currencies");
    for (Currency c : all.values()) {
      StringBuilder sb = new StringBuilder();
      sb.append(c).append(' ').append(c.getDefaultFractionDigits()).append(' ')
          .append(c.getNumericCode()).append(' ').append(c.getSymbol()).append(" | ")
          .append(c.getDisplayName()).append(" | ")
          .append(c == Currency.getInstance(c.getCurrencyCode()));
      System.out.println(sb);
    }
    for (String tag : LOCALES) {
      Locale l = Locale.forLanguageTag(tag);
      StringBuilder sb = new StringBuilder(tag + ":");
      for (Currency c : all.values()) {
        String symbol = c.getSymbol(l);
        String name = c.getDisplayName(l);
        if (!symbol.equals(c.getCurrencyCode()) || !name.equals(c.getCurrencyCode())) {
          sb.append(' ').append(c).append('=').append(symbol).append('/').append(name);
        }
      }
      System.out.println(sb);
      try {
        System.out.println("  instance " + Currency.getInstance(l));
      } catch (IllegalArgumentException e) {
        System.out.println("  instance " + e);
      }
    }
    StringBuilder countries = new StringBuilder();
    for (char a = 'A'; a <= 'Z'; a++) {
      for (char b = 'A'; b <= 'Z'; b++) {
        String cc = "" + a + b;
        try {
          countries.append(' ').append(cc).append('=').append(Currency.getInstance(
              new Locale("", cc)));
        } catch (IllegalArgumentException e) {
          countries.append(' ').append(cc).append('!');
        }
      }
      countries.append('\n');
    }
    System.out.print(countries);
    String[] bad = {"XYZ", "usd", "", "US", "EURO"};
    for (String code : bad) {
      try {
        System.out.println(code + " " + Currency.getInstance(code));
      } catch (IllegalArgumentException e) {
        System.out.println(code + " " + e);
      }
    }
    Locale[] badLocales = {new Locale("en"), new Locale("en", "USA"), new Locale("", "1")};
    for (Locale l : badLocales) {
      try {
        System.out.println(l + " " + Currency.getInstance(l));
      } catch (IllegalArgumentException e) {
        System.out.println(l + " " + e);
      }
    }
    try {
      Currency.getInstance((String) null);
    } catch (NullPointerException e) {
      System.out.println("null code: " + e.getClass().getName());
    }
    try {
      Currency.getInstance("USD").getSymbol(null);
    } catch (NullPointerException e) {
      System.out.println("null locale: " + e.getClass().getName());
    }
    Locale.setDefault(Locale.Category.DISPLAY, Locale.GERMANY);
    Currency eur = Currency.getInstance("EUR");
    System.out.println(eur.getSymbol() + " " + eur.getDisplayName() + " "
        + Currency.getInstance("USD").getDisplayName());
  }
}
