package prog;

public class Oops extends RuntimeException {
  final int code;
  final String why;

  public Oops(String why, int code) {
    this.why = why;
    this.code = code;
  }
}
