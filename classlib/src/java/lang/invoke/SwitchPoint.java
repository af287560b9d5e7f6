package java.lang.invoke;

/**
 * A switch that handles made by {@link #guardWithTest} read: valid, they call their target;
 * once invalidated (for ever), their fallback.
 */
public class SwitchPoint {
  private volatile boolean invalidated;

  public SwitchPoint() {}

  /** Whether the switch point has been invalidated. */
  public boolean hasBeenInvalidated() {
    return invalidated;
  }

  /** A handle calling the target while this switch point is valid, else the fallback. */
  public MethodHandle guardWithTest(MethodHandle target, MethodHandle fallback) {
    if (!target.type().equals(fallback.type())) {
      throw new IllegalArgumentException("target and fallback types must match: "
          + target.type() + " != " + fallback.type());
    }
    if (invalidated) {
      return fallback;
    }
    return new Adapters.Switch(this, target, fallback);
  }

  /** Invalidates every switch point of the array. */
  public static void invalidateAll(SwitchPoint[] switchPoints) {
    for (SwitchPoint p : switchPoints) {
      if (p == null) {
        throw new NullPointerException();
      }
    }
    for (SwitchPoint p : switchPoints) {
      p.invalidated = true;
    }
  }
}
