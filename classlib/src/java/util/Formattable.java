package java.util;

/** An object that writes its own text for Formatter's 's' conversion. */
public interface Formattable {
  void formatTo(Formatter formatter, int flags, int width, int precision);
}
