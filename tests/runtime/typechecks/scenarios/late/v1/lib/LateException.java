package lib;

public class LateException extends RuntimeException {
  static {
    System.out.println("init lib.LateException");
  }

  public LateException(String message) {
    super(message);
  }
}
