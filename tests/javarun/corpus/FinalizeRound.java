/**
 * Finalization under System.gc() and System.runFinalization(): objects of a class whose
 * finalize does something are finalized once they are dropped, and one still referenced is
 * not. Collections are asked for until the dropped objects are finalized (bounded), so the
 * output does not depend on timing.
 */
public class FinalizeRound {
  static final int DROPPED = 20;
  static volatile int finalized;
  static volatile boolean sevenSeen;

  final int id;

  FinalizeRound(int id) {
    this.id = id;
  }

  @Override
  protected void finalize() {
    if (id == 7) {
      System.out.println("finalize " + id);
      sevenSeen = true;
    }
    synchronized (FinalizeRound.class) {
      finalized++;
    }
  }

  // The dropped objects are made in a frame of their own, which later calls overwrite.
  static void drop() {
    for (int i = 0; i < DROPPED; i++) {
      new FinalizeRound(i);
    }
  }

  static void churn() {
    long sum = 0;
    for (int i = 0; i < 64; i++) {
      sum += new long[16].length;
    }
    if (sum < 0) {
      System.out.println(sum);
    }
  }

  public static void main(String[] args) throws InterruptedException {
    FinalizeRound kept = new FinalizeRound(1000);
    drop();
    churn();
    int attempts = 0;
    while (attempts < 1000 && (finalized < DROPPED || !sevenSeen)) {
      System.gc();
      System.runFinalization();
      if (finalized < DROPPED) {
        Thread.sleep(5);
      }
      attempts++;
    }
    System.out.println("finalized " + finalized + " of " + DROPPED);
    System.out.println("kept " + kept.id);
  }
}
