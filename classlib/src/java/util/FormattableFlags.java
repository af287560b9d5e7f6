package java.util;

/** The flags Formatter passes to Formattable.formatTo. */
public class FormattableFlags {
  private FormattableFlags() {}

  public static final int LEFT_JUSTIFY = 1;
  public static final int UPPERCASE = 2;
  public static final int ALTERNATE = 4;
}
