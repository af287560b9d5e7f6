package p;

public class Constants {
  static final long BIG = 1234567890123456789L;
  static final long NEGATIVE = -98765432109876L;
  static final float HALF = 1.5f;
  static final double TENTH = 0.1;
  static final double HUGE = 1.0e300;
  static final int MILLION = 1000000;
  static final int MIN = -2147483648;
  static final String TEXT = "constant text";
  static Object last;

  long sum(long a) {
    return a + BIG + NEGATIVE + MILLION;
  }

  double mix(float f) {
    try {
      return f * HALF + TENTH * HUGE + MIN;
    } catch (RuntimeException e) {
      return -1;
    } finally {
      last = TEXT;
    }
  }
}
