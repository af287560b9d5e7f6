package java.text;

import java.math.BigInteger;
import java.math.RoundingMode;
import java.util.Locale;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicLong;

/** The base of the number formats, and the factories of each locale's instances. */
public abstract class NumberFormat extends Format {
  private static final long serialVersionUID = -2308460125733713944L;

  public static final int INTEGER_FIELD = 0;
  public static final int FRACTION_FIELD = 1;

  private static final int NUMBER_STYLE = 0;
  private static final int CURRENCY_STYLE = 1;
  private static final int PERCENT_STYLE = 2;
  private static final int INTEGER_STYLE = 3;

  private boolean groupingUsed = true;
  private int maximumIntegerDigits = 40;
  private int minimumIntegerDigits = 1;
  private int maximumFractionDigits = 3;
  private int minimumFractionDigits = 0;
  private boolean parseIntegerOnly = false;

  protected NumberFormat() {}

  @Override
  public StringBuffer format(Object number, StringBuffer toAppendTo, FieldPosition pos) {
    if (number instanceof Long || number instanceof Integer || number instanceof Short
        || number instanceof Byte || number instanceof AtomicInteger
        || number instanceof AtomicLong
        || (number instanceof BigInteger && ((BigInteger) number).bitLength() < 64)) {
      return format(((Number) number).longValue(), toAppendTo, pos);
    } else if (number instanceof Number) {
      return format(((Number) number).doubleValue(), toAppendTo, pos);
    } else {
      throw new IllegalArgumentException("Cannot format given Object as a Number");
    }
  }

  @Override
  public final Object parseObject(String source, ParsePosition pos) {
    return parse(source, pos);
  }

  public final String format(double number) {
    return format(number, new StringBuffer(), new FieldPosition(0)).toString();
  }

  public final String format(long number) {
    return format(number, new StringBuffer(), new FieldPosition(0)).toString();
  }

  public abstract StringBuffer format(double number, StringBuffer toAppendTo, FieldPosition pos);

  public abstract StringBuffer format(long number, StringBuffer toAppendTo, FieldPosition pos);

  public abstract Number parse(String source, ParsePosition parsePosition);

  public Number parse(String source) throws ParseException {
    ParsePosition pos = new ParsePosition(0);
    Number result = parse(source, pos);
    if (pos.getIndex() == 0) {
      throw new ParseException("Unparseable number: \"" + source + "\"", pos.getErrorIndex());
    }
    return result;
  }

  public boolean isParseIntegerOnly() {
    return parseIntegerOnly;
  }

  public void setParseIntegerOnly(boolean value) {
    parseIntegerOnly = value;
  }

  public static final NumberFormat getInstance() {
    return getInstance(Locale.getDefault(Locale.Category.FORMAT), NUMBER_STYLE);
  }

  public static NumberFormat getInstance(Locale inLocale) {
    return getInstance(inLocale, NUMBER_STYLE);
  }

  public static final NumberFormat getNumberInstance() {
    return getInstance(Locale.getDefault(Locale.Category.FORMAT), NUMBER_STYLE);
  }

  public static NumberFormat getNumberInstance(Locale inLocale) {
    return getInstance(inLocale, NUMBER_STYLE);
  }

  public static final NumberFormat getIntegerInstance() {
    return getInstance(Locale.getDefault(Locale.Category.FORMAT), INTEGER_STYLE);
  }

  public static NumberFormat getIntegerInstance(Locale inLocale) {
    return getInstance(inLocale, INTEGER_STYLE);
  }

  public static final NumberFormat getCurrencyInstance() {
    return getInstance(Locale.getDefault(Locale.Category.FORMAT), CURRENCY_STYLE);
  }

  public static NumberFormat getCurrencyInstance(Locale inLocale) {
    return getInstance(inLocale, CURRENCY_STYLE);
  }

  public static final NumberFormat getPercentInstance() {
    return getInstance(Locale.getDefault(Locale.Category.FORMAT), PERCENT_STYLE);
  }

  public static NumberFormat getPercentInstance(Locale inLocale) {
    return getInstance(inLocale, PERCENT_STYLE);
  }

  public static Locale[] getAvailableLocales() {
    return NumberLocales.available();
  }

  private static NumberFormat getInstance(Locale locale, int style) {
    String[] record = NumberLocales.recordOf(locale);
    String pattern;
    switch (style) {
      case CURRENCY_STYLE:
        pattern = record[com.corvantis.vex.data.text.NumberLocaleData.CURRENCY_PATTERN];
        break;
      case PERCENT_STYLE:
        pattern = record[com.corvantis.vex.data.text.NumberLocaleData.PERCENT_PATTERN];
        break;
      default:
        pattern = record[com.corvantis.vex.data.text.NumberLocaleData.NUMBER_PATTERN];
        break;
    }
    DecimalFormat format = new DecimalFormat(pattern, new DecimalFormatSymbols(locale));
    if (style == CURRENCY_STYLE) {
      fitFractionToCurrency(format);
    }
    if (style == INTEGER_STYLE) {
      format.setMaximumFractionDigits(0);
      format.setDecimalSeparatorAlwaysShown(false);
      format.setParseIntegerOnly(true);
    }
    return format;
  }

  /**
   * Gives a currency format its currency's fraction digits: the maximum becomes the currency's
   * count, the minimum too when it was equal to the maximum, else it is capped at that count.
   * The locale's pattern may be a parent locale's, made for another currency (en_JP's is en's).
   */
  private static void fitFractionToCurrency(DecimalFormat format) {
    java.util.Currency currency = format.getCurrency();
    int digits = currency == null ? -1 : currency.getDefaultFractionDigits();
    if (digits < 0) {
      return;
    }
    int min = format.getMinimumFractionDigits();
    if (min == format.getMaximumFractionDigits()) {
      format.setMinimumFractionDigits(digits);
      format.setMaximumFractionDigits(digits);
    } else {
      format.setMinimumFractionDigits(Math.min(digits, min));
      format.setMaximumFractionDigits(digits);
    }
  }

  @Override
  public int hashCode() {
    return maximumIntegerDigits * 37 + maximumFractionDigits;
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
    NumberFormat other = (NumberFormat) obj;
    return maximumIntegerDigits == other.maximumIntegerDigits
        && minimumIntegerDigits == other.minimumIntegerDigits
        && maximumFractionDigits == other.maximumFractionDigits
        && minimumFractionDigits == other.minimumFractionDigits
        && groupingUsed == other.groupingUsed && parseIntegerOnly == other.parseIntegerOnly;
  }

  @Override
  public Object clone() {
    return super.clone();
  }

  public boolean isGroupingUsed() {
    return groupingUsed;
  }

  public void setGroupingUsed(boolean newValue) {
    groupingUsed = newValue;
  }

  public int getMaximumIntegerDigits() {
    return maximumIntegerDigits;
  }

  public void setMaximumIntegerDigits(int newValue) {
    maximumIntegerDigits = Math.max(0, newValue);
    if (minimumIntegerDigits > maximumIntegerDigits) {
      minimumIntegerDigits = maximumIntegerDigits;
    }
  }

  public int getMinimumIntegerDigits() {
    return minimumIntegerDigits;
  }

  public void setMinimumIntegerDigits(int newValue) {
    minimumIntegerDigits = Math.max(0, newValue);
    if (minimumIntegerDigits > maximumIntegerDigits) {
      maximumIntegerDigits = minimumIntegerDigits;
    }
  }

  public int getMaximumFractionDigits() {
    return maximumFractionDigits;
  }

  public void setMaximumFractionDigits(int newValue) {
    maximumFractionDigits = Math.max(0, newValue);
    if (maximumFractionDigits < minimumFractionDigits) {
      minimumFractionDigits = maximumFractionDigits;
    }
  }

  public int getMinimumFractionDigits() {
    return minimumFractionDigits;
  }

  public void setMinimumFractionDigits(int newValue) {
    minimumFractionDigits = Math.max(0, newValue);
    if (maximumFractionDigits < minimumFractionDigits) {
      maximumFractionDigits = minimumFractionDigits;
    }
  }

  /** The currency of this format; a subclass without one throws UnsupportedOperationException. */
  public java.util.Currency getCurrency() {
    throw new UnsupportedOperationException();
  }

  /** Sets the currency; a subclass without one throws UnsupportedOperationException. */
  public void setCurrency(java.util.Currency currency) {
    throw new UnsupportedOperationException();
  }

  public RoundingMode getRoundingMode() {
    throw new UnsupportedOperationException();
  }

  public void setRoundingMode(RoundingMode roundingMode) {
    throw new UnsupportedOperationException();
  }

  /** The fields of a formatted number, as attribute keys and FieldPosition names. */
  public static class Field extends Format.Field {
    private static final long serialVersionUID = 7494728892700160890L;

    public static final Field INTEGER = new Field("integer");
    public static final Field FRACTION = new Field("fraction");
    public static final Field EXPONENT = new Field("exponent");
    public static final Field DECIMAL_SEPARATOR = new Field("decimal separator");
    public static final Field SIGN = new Field("sign");
    public static final Field GROUPING_SEPARATOR = new Field("grouping separator");
    public static final Field EXPONENT_SYMBOL = new Field("exponent symbol");
    public static final Field PERCENT = new Field("percent");
    public static final Field PERMILLE = new Field("per mille");
    public static final Field CURRENCY = new Field("currency");
    public static final Field EXPONENT_SIGN = new Field("exponent sign");

    protected Field(String name) {
      super(name);
    }
  }
}
