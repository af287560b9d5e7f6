package java.util;

/** The base of the exceptions a format string or its arguments raise in Formatter. */
public class IllegalFormatException extends IllegalArgumentException {
  IllegalFormatException() {}
}
