package java.text;

import com.corvantis.vex.data.text.NumberLocaleData;
import java.io.Serializable;
import java.util.Currency;
import java.util.Locale;

/** The characters and texts a DecimalFormat writes and reads, per locale. */
public class DecimalFormatSymbols implements Cloneable, Serializable {
  private static final long serialVersionUID = 5772796243397350300L;

  private char zeroDigit;
  private char groupingSeparator;
  private char decimalSeparator;
  private char perMill;
  private char percent;
  private char digit;
  private char patternSeparator;
  private String infinity;
  private String naN;
  private char minusSign;
  private String currencySymbol;
  private String intlCurrencySymbol;
  private Currency currency;
  private char monetarySeparator;
  private String exponentSeparator;
  private final Locale locale;

  public DecimalFormatSymbols() {
    this(Locale.getDefault(Locale.Category.FORMAT));
  }

  public DecimalFormatSymbols(Locale locale) {
    this.locale = locale;
    String[] r = NumberLocales.recordOf(locale);
    zeroDigit = r[NumberLocaleData.ZERO_DIGIT].charAt(0);
    groupingSeparator = r[NumberLocaleData.GROUPING_SEPARATOR].charAt(0);
    decimalSeparator = r[NumberLocaleData.DECIMAL_SEPARATOR].charAt(0);
    perMill = r[NumberLocaleData.PER_MILL].charAt(0);
    percent = r[NumberLocaleData.PERCENT].charAt(0);
    digit = r[NumberLocaleData.DIGIT].charAt(0);
    patternSeparator = r[NumberLocaleData.PATTERN_SEPARATOR].charAt(0);
    infinity = r[NumberLocaleData.INFINITY];
    naN = r[NumberLocaleData.NAN];
    minusSign = r[NumberLocaleData.MINUS_SIGN].charAt(0);
    exponentSeparator = r[NumberLocaleData.EXPONENT_SEPARATOR];
    monetarySeparator = r[NumberLocaleData.MONETARY_DECIMAL_SEPARATOR].charAt(0);
    currencySymbol = r[NumberLocaleData.CURRENCY_SYMBOL];
    intlCurrencySymbol = r[NumberLocaleData.INTERNATIONAL_CURRENCY_SYMBOL];
    // The currency is the country's; the record, which may be a parent locale's, gives the
    // symbols only when it names the same currency (en_JP's record is en's, its currency JPY).
    Currency ofCountry = countryCurrency(locale);
    if (ofCountry != null && !ofCountry.getCurrencyCode().equals(intlCurrencySymbol)) {
      intlCurrencySymbol = ofCountry.getCurrencyCode();
      currencySymbol = ofCountry.getSymbol(locale);
    }
    currency = ofCountry != null ? ofCountry : currencyOfCode(intlCurrencySymbol);
  }

  /** The currency of the locale's country; null without a country or for a country without. */
  private static Currency countryCurrency(Locale locale) {
    if (locale.getCountry().isEmpty()) {
      return null;
    }
    try {
      return Currency.getInstance(locale);
    } catch (IllegalArgumentException e) {
      return null;
    }
  }

  /** The currency of an ISO 4217 code; null for a text that is not one. */
  private static Currency currencyOfCode(String code) {
    try {
      return Currency.getInstance(code);
    } catch (IllegalArgumentException e) {
      return null;
    }
  }

  public static Locale[] getAvailableLocales() {
    return NumberLocales.available();
  }

  public static final DecimalFormatSymbols getInstance() {
    return new DecimalFormatSymbols();
  }

  public static final DecimalFormatSymbols getInstance(Locale locale) {
    return new DecimalFormatSymbols(locale);
  }

  public char getZeroDigit() {
    return zeroDigit;
  }

  public void setZeroDigit(char zeroDigit) {
    this.zeroDigit = zeroDigit;
  }

  public char getGroupingSeparator() {
    return groupingSeparator;
  }

  public void setGroupingSeparator(char groupingSeparator) {
    this.groupingSeparator = groupingSeparator;
  }

  public char getDecimalSeparator() {
    return decimalSeparator;
  }

  public void setDecimalSeparator(char decimalSeparator) {
    this.decimalSeparator = decimalSeparator;
  }

  public char getPerMill() {
    return perMill;
  }

  public void setPerMill(char perMill) {
    this.perMill = perMill;
  }

  public char getPercent() {
    return percent;
  }

  public void setPercent(char percent) {
    this.percent = percent;
  }

  public char getDigit() {
    return digit;
  }

  public void setDigit(char digit) {
    this.digit = digit;
  }

  public char getPatternSeparator() {
    return patternSeparator;
  }

  public void setPatternSeparator(char patternSeparator) {
    this.patternSeparator = patternSeparator;
  }

  public String getInfinity() {
    return infinity;
  }

  public void setInfinity(String infinity) {
    this.infinity = infinity;
  }

  public String getNaN() {
    return naN;
  }

  public void setNaN(String naN) {
    this.naN = naN;
  }

  public char getMinusSign() {
    return minusSign;
  }

  public void setMinusSign(char minusSign) {
    this.minusSign = minusSign;
  }

  public String getCurrencySymbol() {
    return currencySymbol;
  }

  public void setCurrencySymbol(String currency) {
    currencySymbol = currency;
  }

  public String getInternationalCurrencySymbol() {
    return intlCurrencySymbol;
  }

  /**
   * Sets the ISO 4217 code; a valid code also sets the currency and the currency symbol (the
   * currency's symbol in these symbols' locale), any other text leaves no currency.
   */
  public void setInternationalCurrencySymbol(String currencyCode) {
    intlCurrencySymbol = currencyCode;
    currency = currencyCode == null ? null : currencyOfCode(currencyCode);
    if (currency != null) {
      currencySymbol = currency.getSymbol(locale);
    }
  }

  /** The currency of these symbols; null when the international symbol is no ISO 4217 code. */
  public Currency getCurrency() {
    return currency;
  }

  /** Sets the currency with its code and its symbol in these symbols' locale. */
  public void setCurrency(Currency currency) {
    if (currency == null) {
      throw new NullPointerException();
    }
    this.currency = currency;
    intlCurrencySymbol = currency.getCurrencyCode();
    currencySymbol = currency.getSymbol(locale);
  }

  public char getMonetaryDecimalSeparator() {
    return monetarySeparator;
  }

  public void setMonetaryDecimalSeparator(char sep) {
    monetarySeparator = sep;
  }

  public String getExponentSeparator() {
    return exponentSeparator;
  }

  public void setExponentSeparator(String exp) {
    if (exp == null) {
      throw new NullPointerException();
    }
    exponentSeparator = exp;
  }

  /** The locale these symbols were made for. */
  Locale locale() {
    return locale;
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
  public boolean equals(Object obj) {
    if (obj == null) {
      return false;
    }
    if (this == obj) {
      return true;
    }
    if (getClass() != obj.getClass()) {
      return false;
    }
    DecimalFormatSymbols o = (DecimalFormatSymbols) obj;
    return zeroDigit == o.zeroDigit && groupingSeparator == o.groupingSeparator
        && decimalSeparator == o.decimalSeparator && percent == o.percent
        && perMill == o.perMill && digit == o.digit && minusSign == o.minusSign
        && patternSeparator == o.patternSeparator && infinity.equals(o.infinity)
        && naN.equals(o.naN) && currencySymbol.equals(o.currencySymbol)
        && intlCurrencySymbol.equals(o.intlCurrencySymbol)
        && monetarySeparator == o.monetarySeparator
        && exponentSeparator.equals(o.exponentSeparator) && locale.equals(o.locale);
  }

  @Override
  public int hashCode() {
    int result = zeroDigit;
    result = result * 37 + groupingSeparator;
    result = result * 37 + decimalSeparator;
    return result;
  }
}
