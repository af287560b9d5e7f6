/**
 * The main class's own static initialiser, the only application class: field initialisers and
 * static blocks run once, in source order, before main; a static method called from the
 * initialiser sees the default values of fields not yet assigned; a recursive use of the class
 * by the initialising thread (a static call, a new instance, a static field read) goes on
 * without waiting; constants are not assigned by the initialiser; another thread that uses the
 * class after main started finds it initialised.
 */
public class InitSelf implements Runnable {
  static final StringBuilder log = new StringBuilder("<clinit>:");
  static int runs;
  static int early = probe("early");
  static int later = 7;
  static final String CONSTANT = "constant";
  static final long COMPUTED = later > 0 ? 1L << 40 : -1;
  static int[] squares = new int[6];
  static InitSelf first = new InitSelf("made in <clinit>");
  static String fromThread;

  static {
    for (int i = 0; i < squares.length; i++) {
      squares[i] = i * i;
    }
    log.append(" block(later=").append(later).append(", first=").append(first.label).append(')');
    runs++;
  }

  static int after = probe("after");

  final String label;
  final int seenLater;

  InitSelf(String label) {
    this.label = label;
    this.seenLater = later;
  }

  static int probe(String when) {
    log.append(' ').append(when).append("(later=").append(later).append(", runs=").append(runs)
        .append(", squares=").append(squares == null ? "null" : "set").append(')');
    runs++;
    return later + 1;
  }

  public void run() {
    fromThread = "thread sees runs=" + runs + " after=" + after + " squares[5]=" + squares[5];
  }

  public static void main(String[] args) throws Exception {
    System.out.println(log);
    System.out.println("runs=" + runs + " early=" + early + " later=" + later + " after=" + after);
    System.out.println("CONSTANT=" + CONSTANT + " COMPUTED=" + COMPUTED);
    System.out.println("first: " + first.label + " seenLater=" + first.seenLater);
    StringBuilder sq = new StringBuilder("squares:");
    for (int s : squares) {
      sq.append(' ').append(s);
    }
    System.out.println(sq);
    InitSelf second = new InitSelf("made in main");
    System.out.println("second: " + second.label + " seenLater=" + second.seenLater);
    Thread t = new Thread(second);
    t.start();
    t.join();
    System.out.println(fromThread);
    System.out.println("runs after main's work=" + runs);
  }
}
