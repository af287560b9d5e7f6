package java.lang;

/**
 * The texts that Object and String use, kept here because those two hold no literals; each is
 * the pooled literal, read through intern so that javac does not fold it into their code.
 */
final class Texts {
  static final String NULL = "null".intern();
  static final String TRUE = "true".intern();
  static final String FALSE = "false".intern();
  static final String CHARSET_NAME = "charsetName".intern();
  static final String NEGATIVE_TIMEOUT = "timeout value is negative".intern();
  static final String NANOS_OUT_OF_RANGE = "nanosecond timeout value out of range".intern();
  // A substring's bounds: "begin 2, end 1, length 3".
  static final String BEGIN = "begin ".intern();
  static final String END = ", end ".intern();
  static final String LENGTH = ", length ".intern();
  static final String INDEX = "index ".intern();
  // A destination range: "offset 2, count 3, length 4".
  static final String OFFSET = "offset ".intern();
  static final String COUNT = ", count ".intern();

  private Texts() {}
}
