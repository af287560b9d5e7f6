/**
 * Printed stack traces whose causes and suppressed exceptions were made in the same methods as
 * the exceptions enclosing them, at other calls: the frames they share at the end fold into
 * "... n more", the frames of different calls in one method do not, those of a cause made in
 * its enclosing exception's arguments on one line do. More suppressed exceptions than a short
 * table of printed throwables holds.
 */
public class Traces {
  static void fail(int depth) {
    if (depth == 0) {
      throw new IllegalStateException("at the bottom");
    }
    fail(depth - 1);
  }

  static Exception wrap() {
    try {
      fail(2);
      return null;
    } catch (IllegalStateException e) {
      Exception wrapper = new Exception("wrapped", e);
      wrapper.addSuppressed(new IllegalArgumentException("first"));
      return wrapper;
    }
  }

  static Exception many() {
    Exception top = new Exception("many");
    for (int i = 0; i < 12; i++) {
      top.addSuppressed(new RuntimeException("suppressed " + i));
    }
    return top;
  }

  // A cause made in the arguments of the exception that encloses it, on one line: java folds
  // the frame they share, so the cause prints no frames of its own.
  static Exception nested(String why) {
    return new IllegalStateException(why, new UnsupportedOperationException("inner " + why));
  }

  public static void main(String[] args) {
    nested("in a callee").printStackTrace(System.out);
    new RuntimeException("in main", new IllegalArgumentException("made first")).printStackTrace(
        System.out);
    Exception wrapped = wrap();
    wrapped.printStackTrace(System.out);
    Exception again = new RuntimeException("again", wrapped);
    again.printStackTrace(System.out);
    many().printStackTrace(System.out);
    System.out.println(wrapped.getStackTrace().length + " " + wrapped.getCause().getStackTrace().length
        + " " + wrapped.getStackTrace()[0].getMethodName());
  }
}
