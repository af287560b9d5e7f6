package java.util;

/** Thrown when a resource bundle or one of its keys is missing. */
public class MissingResourceException extends RuntimeException {
  private final String className;
  private final String key;

  public MissingResourceException(String s, String className, String key) {
    super(s);
    this.className = className;
    this.key = key;
  }

  MissingResourceException(String message, String className, String key, Throwable cause) {
    super(message, cause);
    this.className = className;
    this.key = key;
  }

  public String getClassName() {
    return className;
  }

  public String getKey() {
    return key;
  }
}
