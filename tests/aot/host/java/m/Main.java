package m;

// An application's main class over the fixtures.
public final class Main {
  private Main() {}

  public static void main(String[] args) {
    Uses.twice(new C0000(args.length));
  }
}
