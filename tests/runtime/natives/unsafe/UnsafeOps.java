import java.lang.reflect.Field;
import sun.misc.Unsafe;

/**
 * sun.misc.Unsafe through its theUnsafe field: field offsets and access of every kind (an
 * interface-typed field, statics, arrays), compare-and-swap, getAndAdd and getAndSet, raw
 * memory, allocateInstance, park and unpark, and eight threads counting with CAS.
 */
public class UnsafeOps {
  static Unsafe u;

  static class Fields {
    boolean z;
    byte b;
    short s;
    char c;
    int i;
    long j;
    float f;
    double d;
    Object o;
    Runnable r;
    volatile int count;
    volatile long total;
    volatile Object last;
  }

  static class Statics {
    static int si = 3;
    static Object so = "static";
    static {
      System.out.println("Statics initialised");
    }
  }

  static class NoConstructorRun {
    int value = 42;

    NoConstructorRun() {
      System.out.println("constructor ran");
    }
  }

  abstract static class Abstract {}

  static long offset(String name) throws Exception {
    return u.objectFieldOffset(Fields.class.getDeclaredField(name));
  }

  static void show(String what, Runnable r) {
    try {
      r.run();
    } catch (RuntimeException e) {
      System.out.println(what + ": " + e.getClass().getName());
    }
  }

  public static void main(String[] args) throws Exception {
    Field theUnsafe = Unsafe.class.getDeclaredField("theUnsafe");
    theUnsafe.setAccessible(true);
    u = (Unsafe) theUnsafe.get(null);
    try {
      Unsafe.getUnsafe();
      System.out.println("getUnsafe answered");
    } catch (SecurityException e) {
      System.out.println("getUnsafe: SecurityException");
    }

    Fields x = new Fields();
    u.putBoolean(x, offset("z"), true);
    u.putByte(x, offset("b"), (byte) -5);
    u.putShort(x, offset("s"), (short) -600);
    u.putChar(x, offset("c"), '\u20ac');
    u.putInt(x, offset("i"), 123456789);
    u.putLong(x, offset("j"), -1234567890123L);
    u.putFloat(x, offset("f"), 2.5f);
    u.putDouble(x, offset("d"), -0.125);
    u.putObject(x, offset("o"), "object");
    System.out.println(x.z + " " + x.b + " " + x.s + " " + (int) x.c + " " + x.i + " " + x.j
        + " " + x.f + " " + x.d + " " + x.o);
    System.out.println(u.getBoolean(x, offset("z")) + " " + u.getByte(x, offset("b")) + " "
        + u.getShort(x, offset("s")) + " " + (int) u.getChar(x, offset("c")) + " "
        + u.getInt(x, offset("i")) + " " + u.getLong(x, offset("j")) + " "
        + u.getFloat(x, offset("f")) + " " + u.getDouble(x, offset("d")) + " "
        + u.getObject(x, offset("o")));
    u.putIntVolatile(x, offset("count"), 7);
    u.putLongVolatile(x, offset("total"), 8);
    u.putObjectVolatile(x, offset("last"), "v");
    u.putOrderedInt(x, offset("i"), 9);
    u.putOrderedLong(x, offset("j"), 10);
    u.putOrderedObject(x, offset("o"), "ordered");
    System.out.println(u.getIntVolatile(x, offset("count")) + " "
        + u.getLongVolatile(x, offset("total")) + " " + u.getObjectVolatile(x, offset("last"))
        + " " + x.i + " " + x.j + " " + x.o);

    // An interface-typed field through every reference operation.
    long r = offset("r");
    Runnable first = () -> System.out.println("first runs");
    Runnable second = () -> System.out.println("second runs");
    u.putObject(x, r, first);
    ((Runnable) u.getObject(x, r)).run();
    x.r.run();
    System.out.println("cas wrong " + u.compareAndSwapObject(x, r, second, second));
    System.out.println("cas right " + u.compareAndSwapObject(x, r, first, second));
    x.r.run();

    // Compare-and-swap and the read-modify-write helpers.
    long count = offset("count");
    long total = offset("total");
    System.out.println(u.compareAndSwapInt(x, count, 7, 70) + " "
        + u.compareAndSwapInt(x, count, 7, 71) + " " + x.count);
    System.out.println(u.compareAndSwapLong(x, total, 8, 80) + " "
        + u.compareAndSwapLong(x, total, 8, 81) + " " + x.total);
    System.out.println(u.getAndAddInt(x, count, 5) + " " + x.count + " "
        + u.getAndAddLong(x, total, -5) + " " + x.total + " " + u.getAndSetInt(x, count, 1)
        + " " + u.getAndSetLong(x, total, 2) + " " + u.getAndSetObject(x, offset("last"), "w")
        + " " + x.count + " " + x.total + " " + x.last);

    // Statics: the base and offset reach the class's own fields.
    Field si = Statics.class.getDeclaredField("si");
    Field so = Statics.class.getDeclaredField("so");
    System.out.println("should initialise " + u.shouldBeInitialized(Statics.class));
    u.ensureClassInitialized(Statics.class);
    System.out.println("should initialise " + u.shouldBeInitialized(Statics.class));
    Object base = u.staticFieldBase(si);
    u.putInt(base, u.staticFieldOffset(si), 33);
    u.putObject(u.staticFieldBase(so), u.staticFieldOffset(so), "changed");
    System.out.println(Statics.si + " " + Statics.so + " "
        + u.getObject(u.staticFieldBase(so), u.staticFieldOffset(so)));

    // Arrays.
    int[] ints = {1, 2, 3};
    long intBase = u.arrayBaseOffset(int[].class);
    int intScale = u.arrayIndexScale(int[].class);
    u.putInt(ints, intBase + 2L * intScale, 30);
    System.out.println(ints[2] + " " + u.getInt(ints, intBase + intScale) + " scales "
        + u.arrayIndexScale(byte[].class) + " " + u.arrayIndexScale(char[].class) + " "
        + u.arrayIndexScale(long[].class) + " " + (u.arrayIndexScale(Object[].class) > 0));
    Object[] objects = {"a", "b"};
    long objectBase = u.arrayBaseOffset(Object[].class);
    int objectScale = u.arrayIndexScale(Object[].class);
    System.out.println(u.compareAndSwapObject(objects, objectBase + objectScale, "b", "B") + " "
        + objects[1] + " " + u.getObject(objects, objectBase));
    show("arrayIndexScale(null)", () -> u.arrayIndexScale(null));

    // Raw memory.
    long block = u.allocateMemory(64);
    u.setMemory(block, 64, (byte) 0x11);
    u.putLong(block + 8, 0x0102030405060708L);
    u.putInt(block + 16, -2);
    u.putShort(block + 20, (short) 300);
    u.putByte(block + 22, (byte) -1);
    u.putChar(block + 24, 'x');
    u.putFloat(block + 28, 1.25f);
    u.putDouble(block + 32, 3.5);
    u.putAddress(block + 40, block);
    System.out.println(Long.toHexString(u.getLong(block)) + " "
        + Long.toHexString(u.getLong(block + 8)) + " " + u.getInt(block + 16) + " "
        + u.getShort(block + 20) + " " + u.getByte(block + 22) + " " + u.getChar(block + 24) + " "
        + u.getFloat(block + 28) + " " + u.getDouble(block + 32) + " "
        + (u.getAddress(block + 40) == block));
    u.copyMemory(block + 8, block + 12, 8);
    System.out.println(Long.toHexString(u.getLong(block + 8)) + " "
        + Long.toHexString(u.getLong(block + 16)));
    byte[] bytes = new byte[8];
    u.copyMemory(null, block + 8, bytes, u.arrayBaseOffset(byte[].class), 8);
    StringBuilder sb = new StringBuilder();
    for (byte b : bytes) {
      sb.append(b).append(' ');
    }
    System.out.println(sb.toString().trim());
    block = u.reallocateMemory(block, 128);
    System.out.println(Long.toHexString(u.getLong(block)));
    System.out.println("realloc to 0: " + u.reallocateMemory(block, 0));
    System.out.println("allocate 0: " + u.allocateMemory(0));
    u.freeMemory(0);
    show("allocateMemory(-1)", () -> u.allocateMemory(-1));
    show("copyMemory into Object[]",
        () -> u.copyMemory(null, 0, new Object[2], u.arrayBaseOffset(Object[].class), 0));
    show("copyMemory into long[][]",
        () -> u.copyMemory(null, 0, new long[2][2], u.arrayBaseOffset(long[].class), 0));
    show("setMemory(-1)", () -> u.setMemory(0, -1, (byte) 0));

    // Objects without their constructors.
    NoConstructorRun n = (NoConstructorRun) u.allocateInstance(NoConstructorRun.class);
    System.out.println("allocated value " + n.value);
    for (Class<?> c : new Class<?>[] {Runnable.class, Abstract.class, int[].class, Class.class}) {
      try {
        u.allocateInstance(c);
        System.out.println(c.getName() + " allocated");
      } catch (Exception e) {
        System.out.println(c.getName() + ": " + e.getClass().getName());
      }
    }
    try {
      u.throwException(new Exception("checked, thrown unchecked"));
    } catch (Exception e) {
      System.out.println("thrown: " + e.getMessage());
    }

    // Parking: a permit given before park is taken once; the next park waits.
    u.unpark(Thread.currentThread());
    long t0 = System.nanoTime();
    u.park(false, 0);
    u.park(false, 50_000_000L);
    long waited = (System.nanoTime() - t0) / 1_000_000;
    System.out.println("second park waited at least 50 ms: " + (waited >= 49));
    u.park(true, System.currentTimeMillis() - 1000);
    System.out.println("absolute past park returned");
    final Thread main = Thread.currentThread();
    Thread waker = new Thread(() -> {
      try {
        Thread.sleep(20);
      } catch (InterruptedException e) {
        throw new RuntimeException(e);
      }
      u.unpark(main);
    });
    waker.start();
    u.park(false, 0);
    waker.join();
    System.out.println("woken by unpark");
    int rounds = 2000;
    final int[] pings = new int[1];
    final Thread[] pair = new Thread[2];
    final Fields turn = new Fields();
    for (int k = 0; k < 2; k++) {
      final int me = k;
      pair[k] = new Thread(() -> {
        for (int step = 0; step < rounds; step++) {
          while (turn.count != me) {
            u.park(false, 0);
          }
          if (me == 0) {
            pings[0]++;
          }
          turn.count = 1 - me;
          u.unpark(pair[1 - me]);
        }
      });
    }
    pair[0].start();
    pair[1].start();
    pair[0].join();
    pair[1].join();
    System.out.println("ping-pongs " + pings[0]);

    // Eight threads counting with compare-and-swap on int, long, reference and array slots.
    final Fields shared = new Fields();
    final long[] slots = new long[1];
    final long slot = u.arrayBaseOffset(long[].class);
    final long countAt = offset("count");
    final long totalAt = offset("total");
    final long lastAt = offset("last");
    Thread[] workers = new Thread[8];
    final int perThread = 20000;
    for (int k = 0; k < workers.length; k++) {
      workers[k] = new Thread(() -> {
        for (int step = 0; step < perThread; step++) {
          u.getAndAddInt(shared, countAt, 1);
          u.getAndAddLong(shared, totalAt, 2);
          u.getAndAddLong(slots, slot, 3);
          Object seen;
          do {
            seen = u.getObjectVolatile(shared, lastAt);
          } while (!u.compareAndSwapObject(shared, lastAt, seen,
              Integer.valueOf(seen == null ? 1 : (Integer) seen + 1)));
        }
      });
      workers[k].start();
    }
    for (Thread w : workers) {
      w.join();
    }
    System.out.println("counts " + shared.count + " " + shared.total + " " + slots[0] + " "
        + shared.last);
    System.out.println("address size " + u.addressSize() + " page size " + u.pageSize());
    System.out.println("done");
  }
}
