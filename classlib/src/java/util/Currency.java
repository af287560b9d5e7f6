package java.util;

import com.corvantis.vex.data.locale.CurrencyNames;
import java.io.Serializable;

/**
 * An ISO 4217 currency: its code, default fraction digits, numeric code, and its symbol and name
 * in each locale (com.corvantis.vex.data.locale). One instance per code.
 */
public final class Currency implements Serializable {
  private static final long serialVersionUID = -158308464356906721L;

  private static final HashMap<String, Currency> INSTANCES = new HashMap<String, Currency>();

  private final String currencyCode;
  private final transient int defaultFractionDigits;
  private final transient int numericCode;

  private Currency(String currencyCode, int defaultFractionDigits, int numericCode) {
    this.currencyCode = currencyCode;
    this.defaultFractionDigits = defaultFractionDigits;
    this.numericCode = numericCode;
  }

  /** The currency of an ISO 4217 code; an unknown code is an IllegalArgumentException. */
  public static Currency getInstance(String currencyCode) {
    if (currencyCode == null) {
      throw new NullPointerException();
    }
    synchronized (INSTANCES) {
      Currency c = INSTANCES.get(currencyCode);
      if (c == null) {
        int i = CurrencyNames.indexOf(currencyCode);
        if (i < 0) {
          throw new IllegalArgumentException();
        }
        c = new Currency(currencyCode, CurrencyNames.digits(i), CurrencyNames.numericCode(i));
        INSTANCES.put(currencyCode, c);
      }
      return c;
    }
  }

  /**
   * The currency of the locale's country: null for a country without one, an
   * IllegalArgumentException for a locale without a known country.
   */
  public static Currency getInstance(Locale locale) {
    String country = locale.getCountry();
    String code = country.length() == 2 ? CurrencyNames.ofCountry(country) : null;
    if (code == null) {
      throw new IllegalArgumentException();
    }
    return code.equals("-") ? null : getInstance(code);
  }

  public static Set<Currency> getAvailableCurrencies() {
    Set<Currency> all = new HashSet<Currency>();
    for (String code : CurrencyNames.codes()) {
      all.add(getInstance(code));
    }
    return all;
  }

  public String getCurrencyCode() {
    return currencyCode;
  }

  public String getSymbol() {
    return getSymbol(Locale.getDefault(Locale.Category.DISPLAY));
  }

  public String getSymbol(Locale locale) {
    if (locale == null) {
      throw new NullPointerException();
    }
    return CurrencyNames.symbol(currencyCode, locale);
  }

  public int getDefaultFractionDigits() {
    return defaultFractionDigits;
  }

  public int getNumericCode() {
    return numericCode;
  }

  public String getDisplayName() {
    return getDisplayName(Locale.getDefault(Locale.Category.DISPLAY));
  }

  public String getDisplayName(Locale locale) {
    if (locale == null) {
      throw new NullPointerException();
    }
    return CurrencyNames.displayName(currencyCode, locale);
  }

  @Override
  public String toString() {
    return currencyCode;
  }
}
