// The bank scenario that threadlab runs on the kernel's thread layer, here on
// the Java platform: 8 threads make 100,000 seeded transfers each between 16
// accounts under nested monitors, and hand a baton round through
// wait/notifyAll every 10,000 transfers. At the end each thread reads a field
// through a null reference (and catches the NullPointerException) and divides
// the minimum int and long by -1. The final balances, the total and each
// thread's counts and quotients depend only on the seeds, whatever the
// interleaving.
import java.util.Random;

public class Bank {
  static final int ACCOUNTS = 16;
  static final int THREADS = 8;
  static final int TRANSFERS = 100000;
  static final int HANDOFF_EVERY = 10000;

  static final class Account {
    long balance = 10000;
  }

  static final Account[] accounts = new Account[ACCOUNTS];
  static final Object baton = new Object();
  static int turn = 0;
  static final int[] counts = new int[THREADS];
  static final long[] moved = new long[THREADS];
  static final int[] nullReads = new int[THREADS];
  static final int[] quotients = new int[THREADS];
  static final int[] remainders = new int[THREADS];
  static final long[] longQuotients = new long[THREADS];
  static final long[] longRemainders = new long[THREADS];
  static Account missing = null;
  static int minusOne = -1;
  static long longMinusOne = -1;

  public static void main(String[] args) throws InterruptedException {
    for (int i = 0; i < ACCOUNTS; i++) accounts[i] = new Account();
    Thread[] threads = new Thread[THREADS];
    for (int t = 0; t < THREADS; t++) {
      final int me = t;
      threads[t] = new Thread(() -> work(me));
      threads[t].start();
    }
    for (Thread t : threads) t.join();
    long total = 0;
    for (int i = 0; i < ACCOUNTS; i++) {
      total += accounts[i].balance;
      System.out.println("account " + i + " " + accounts[i].balance);
    }
    System.out.println("total " + total);
    for (int t = 0; t < THREADS; t++) {
      System.out.println("thread " + t + " transfers " + counts[t] + " moved " + moved[t]
          + " null reads " + nullReads[t]);
    }
    for (int t = 0; t < THREADS; t++) {
      System.out.println("thread " + t + " quotient " + quotients[t] + " remainder " + remainders[t]
          + " long quotient " + longQuotients[t] + " remainder " + longRemainders[t]);
    }
  }

  static void work(int me) {
    Random random = new Random(1000 + me);
    for (int n = 1; n <= TRANSFERS; n++) {
      int from = random.nextInt(ACCOUNTS);
      int to = random.nextInt(ACCOUNTS);
      int amount = random.nextInt(100);
      if (from != to) {
        Account first = accounts[Math.min(from, to)];
        Account second = accounts[Math.max(from, to)];
        synchronized (first) {
          synchronized (second) {
            accounts[from].balance -= amount;
            accounts[to].balance += amount;
          }
        }
        counts[me]++;
        moved[me] += amount;
      }
      if (n % HANDOFF_EVERY == 0) handOff(me);
    }
    try {
      moved[me] += missing.balance;
    } catch (NullPointerException e) {
      nullReads[me]++;
    }
    quotients[me] = Integer.MIN_VALUE / minusOne;
    remainders[me] = Integer.MIN_VALUE % minusOne;
    longQuotients[me] = Long.MIN_VALUE / longMinusOne;
    longRemainders[me] = Long.MIN_VALUE % longMinusOne;
  }

  static void handOff(int me) {
    synchronized (baton) {
      while (turn != me) {
        try {
          baton.wait();
        } catch (InterruptedException e) {
          throw new RuntimeException(e);
        }
      }
      turn = (turn + 1) % THREADS;
      baton.notifyAll();
    }
  }
}
