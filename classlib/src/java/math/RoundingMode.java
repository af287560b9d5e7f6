package java.math;

/** The rounding policies of decimal arithmetic, each with its legacy BigDecimal number. */
public enum RoundingMode {
  UP(BigDecimal.ROUND_UP),
  DOWN(BigDecimal.ROUND_DOWN),
  CEILING(BigDecimal.ROUND_CEILING),
  FLOOR(BigDecimal.ROUND_FLOOR),
  HALF_UP(BigDecimal.ROUND_HALF_UP),
  HALF_DOWN(BigDecimal.ROUND_HALF_DOWN),
  HALF_EVEN(BigDecimal.ROUND_HALF_EVEN),
  UNNECESSARY(BigDecimal.ROUND_UNNECESSARY);

  final int legacy;

  RoundingMode(int legacy) {
    this.legacy = legacy;
  }

  public static RoundingMode valueOf(int rm) {
    RoundingMode[] all = values();
    if (rm < 0 || rm >= all.length) {
      throw new IllegalArgumentException("argument out of range");
    }
    return all[rm];
  }
}
