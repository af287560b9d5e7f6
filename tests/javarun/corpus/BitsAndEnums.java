import java.util.ArrayList;
import java.util.Arrays;
import java.util.BitSet;
import java.util.Collection;
import java.util.EnumMap;
import java.util.EnumSet;
import java.util.HashMap;
import java.util.HashSet;
import java.util.IdentityHashMap;
import java.util.Iterator;
import java.util.List;
import java.util.Map;
import java.util.Random;
import java.util.Set;
import java.util.TreeMap;

/**
 * BitSet, EnumSet (one-word and many-word), EnumMap and IdentityHashMap: tables of edge cases and
 * errors, then seeded scripts printing each result and the state. IdentityHashMap's order rests
 * on identity hash codes, so its contents are printed sorted. Arguments: seeds and operations
 * per seed (default 3 and 1500).
 */
public class BitsAndEnums {
  abstract static class Case {
    abstract Object run() throws Exception;
  }

  static void show(String name, Case c) {
    String text;
    try {
      text = String.valueOf(c.run());
    } catch (Exception e) {
      boolean plain = e.getMessage() == null || e instanceof ClassCastException;
      text = e.getClass().getName() + (plain ? "" : ": " + e.getMessage());
    }
    System.out.println(name + " -> " + text);
  }

  enum Color {
    RED,
    GREEN {
      @Override
      public String toString() {
        return "green!";
      }
    },
    BLUE
  }

  /** 70 constants: a many-word set. */
  enum Wide {
    W0, W1, W2, W3, W4, W5, W6, W7, W8, W9, W10, W11, W12, W13, W14, W15, W16, W17, W18, W19,
    W20, W21, W22, W23, W24, W25, W26, W27, W28, W29, W30, W31, W32, W33, W34, W35, W36, W37,
    W38, W39, W40, W41, W42, W43, W44, W45, W46, W47, W48, W49, W50, W51, W52, W53, W54, W55,
    W56, W57, W58, W59, W60, W61, W62, W63, W64, W65, W66, W67, W68, W69
  }

  enum Empty {}

  static String bits(BitSet b) {
    return b + " len " + b.length() + " size " + b.size() + " card " + b.cardinality() + " hash "
        + b.hashCode() + " empty " + b.isEmpty();
  }

  static void bitTable() {
    show("sizes", new Case() {
      Object run() {
        return new BitSet().size() + " " + new BitSet(0).size() + " " + new BitSet(1).size() + " "
            + new BitSet(64).size() + " " + new BitSet(65).size();
      }
    });
    show("growth", new Case() {
      Object run() {
        BitSet b = new BitSet();
        StringBuilder sb = new StringBuilder();
        for (int i : new int[] {63, 64, 300, 1000, 5000}) {
          b.set(i);
          sb.append(b.size()).append(' ');
        }
        BitSet c = new BitSet(128);
        c.set(200);
        return sb.append(c.size()).append(' ').append(bits(b));
      }
    });
    show("new -1", new Case() {
      Object run() {
        return new BitSet(-1);
      }
    });
    String[] names = {"set", "get", "clear", "flip", "setFalse"};
    for (final String op : names) {
      show(op + " -1", new Case() {
        Object run() {
          BitSet b = new BitSet();
          if (op.equals("set")) {
            b.set(-1);
          } else if (op.equals("get")) {
            return b.get(-1);
          } else if (op.equals("clear")) {
            b.clear(-1);
          } else if (op.equals("flip")) {
            b.flip(-1);
          } else {
            b.set(-1, false);
          }
          return b;
        }
      });
    }
    int[][] ranges = {{5, 3}, {-2, 3}, {2, -3}, {-1, -1}, {3, 3}, {0, 0}};
    for (final int[] r : ranges) {
      for (final String op : new String[] {"set", "clear", "flip", "get", "setTrue"}) {
        show(op + " " + r[0] + ".." + r[1], new Case() {
          Object run() {
            BitSet b = new BitSet();
            b.set(1);
            if (op.equals("set")) {
              b.set(r[0], r[1]);
            } else if (op.equals("clear")) {
              b.clear(r[0], r[1]);
            } else if (op.equals("flip")) {
              b.flip(r[0], r[1]);
            } else if (op.equals("get")) {
              return bits(b.get(r[0], r[1]));
            } else {
              b.set(r[0], r[1], true);
            }
            return bits(b);
          }
        });
      }
    }
    show("next/previous bad", new Case() {
      Object run() {
        BitSet b = new BitSet();
        StringBuilder sb = new StringBuilder();
        sb.append(b.previousSetBit(-1)).append(' ').append(b.previousClearBit(-1)).append(' ');
        for (int k = 0; k < 4; k++) {
          try {
            switch (k) {
              case 0:
                b.nextSetBit(-1);
                break;
              case 1:
                b.nextClearBit(-1);
                break;
              case 2:
                b.previousSetBit(-2);
                break;
              default:
                b.previousClearBit(-2);
            }
          } catch (IndexOutOfBoundsException e) {
            sb.append(e.getMessage()).append("; ");
          }
        }
        return sb.append(b.nextSetBit(Integer.MAX_VALUE)).append(' ')
            .append(b.nextClearBit(Integer.MAX_VALUE));
      }
    });
    show("navigation", new Case() {
      Object run() {
        BitSet b = new BitSet();
        b.set(3);
        b.set(64, 70);
        b.set(127);
        b.set(200);
        StringBuilder sb = new StringBuilder(bits(b));
        for (int i : new int[] {0, 3, 4, 63, 64, 69, 70, 127, 128, 199, 200, 201, 1000}) {
          sb.append(" | ").append(i).append(':').append(b.nextSetBit(i)).append(',')
              .append(b.nextClearBit(i)).append(',').append(b.previousSetBit(i)).append(',')
              .append(b.previousClearBit(i)).append(',').append(b.get(i));
        }
        return sb;
      }
    });
    show("ranges across words", new Case() {
      Object run() {
        BitSet b = new BitSet();
        b.set(10, 150);
        b.clear(60, 70);
        b.flip(0, 20);
        b.flip(140, 260);
        b.set(100, 110, false);
        BitSet g = b.get(5, 300);
        BitSet h = b.get(63, 64);
        BitSet i = b.get(500, 600);
        return bits(b) + " / " + bits(g) + " / " + bits(h) + " / " + bits(i) + " / "
            + bits(b.get(0, 1000));
      }
    });
    show("clear range past end", new Case() {
      Object run() {
        BitSet b = new BitSet();
        b.set(5, 100);
        b.clear(50, 1000);
        b.clear(2000, 3000);
        b.set(4000, false);
        return bits(b);
      }
    });
    show("logic", new Case() {
      Object run() {
        BitSet a = new BitSet();
        a.set(0, 10);
        a.set(100);
        BitSet b = new BitSet();
        b.set(5, 15);
        b.set(300);
        StringBuilder sb = new StringBuilder();
        BitSet x = (BitSet) a.clone();
        x.and(b);
        sb.append(bits(x)).append(" / ");
        x = (BitSet) a.clone();
        x.or(b);
        sb.append(bits(x)).append(" / ");
        x = (BitSet) a.clone();
        x.xor(b);
        sb.append(bits(x)).append(" / ");
        x = (BitSet) a.clone();
        x.andNot(b);
        sb.append(bits(x)).append(" / ");
        x.and(x);
        x.or(x);
        sb.append(bits(x)).append(" / ");
        x.xor(x);
        sb.append(bits(x)).append(" / ").append(a.intersects(b)).append(' ')
            .append(a.intersects(new BitSet())).append(' ').append(a.equals(b)).append(' ')
            .append(a.equals(a.clone())).append(' ').append(a.equals("x"));
        return sb;
      }
    });
    show("clone trims", new Case() {
      Object run() {
        BitSet a = new BitSet(1000);
        a.set(3);
        BitSet b = new BitSet();
        b.set(1000);
        b.clear(1000);
        b.set(2);
        BitSet ca = (BitSet) a.clone();
        BitSet cb = (BitSet) b.clone();
        BitSet c = new BitSet(10);
        c.set(500);
        BitSet cc = (BitSet) c.clone();
        return a.size() + " " + ca.size() + " " + b.size() + " " + cb.size() + " " + c.size()
            + " " + cc.size() + " " + cb.equals(b);
      }
    });
    show("and keeps words", new Case() {
      Object run() {
        BitSet b = new BitSet();
        b.set(1000);
        BitSet c = new BitSet();
        c.set(3);
        b.and(c);
        BitSet o = new BitSet();
        BitSet big = new BitSet();
        big.set(3000);
        o.or(big);
        BitSet x = new BitSet();
        x.set(64);
        BitSet y = new BitSet();
        y.set(130);
        x.xor(y);
        return bits(b) + " / " + bits(o) + " / " + bits(x);
      }
    });
    show("arrays", new Case() {
      Object run() {
        BitSet a = BitSet.valueOf(new long[] {5, 0, -1L, 0, 0});
        BitSet b = BitSet.valueOf(new byte[] {(byte) 0x81, 0, 1, 0, 0});
        BitSet c = BitSet.valueOf(new byte[0]);
        BitSet d = BitSet.valueOf(java.nio.ByteBuffer.wrap(new byte[] {9, 1, 2, 3, 0}, 1, 3));
        BitSet e = new BitSet();
        e.set(8, 17);
        return bits(a) + " " + Arrays.toString(a.toLongArray()) + " "
            + Arrays.toString(a.toByteArray()) + " / " + bits(b) + " "
            + Arrays.toString(b.toLongArray()) + Arrays.toString(b.toByteArray()) + " / "
            + bits(c) + " / " + bits(d) + " / " + Arrays.toString(e.toByteArray()) + " "
            + Arrays.toString(new BitSet().toByteArray()) + Arrays.toString(new BitSet().toLongArray());
      }
    });
  }

  static void bitScript(long seed, int ops) {
    Random r = new Random(seed);
    BitSet a = r.nextBoolean() ? new BitSet() : new BitSet(r.nextInt(300));
    BitSet b = new BitSet();
    for (int step = 0; step < ops; step++) {
      int op = r.nextInt(14);
      int i = r.nextInt(400) - 3;
      int j = i + r.nextInt(150) - 10;
      Object result;
      try {
        switch (op) {
          case 0:
            a.set(i);
            result = "";
            break;
          case 1:
            a.set(i, j);
            result = "";
            break;
          case 2:
            a.clear(i, j);
            result = "";
            break;
          case 3:
            a.flip(i, j);
            result = "";
            break;
          case 4:
            a.flip(i);
            result = "";
            break;
          case 5:
            result = a.nextSetBit(i) + " " + a.nextClearBit(i) + " " + a.previousSetBit(i) + " "
                + a.previousClearBit(i);
            break;
          case 6:
            result = bits(a.get(i, j));
            break;
          case 7:
            b.set(i, j, r.nextBoolean());
            result = bits(b);
            break;
          case 8:
            a.and(b);
            result = "";
            break;
          case 9:
            a.or(b);
            result = "";
            break;
          case 10:
            a.xor(b);
            result = "";
            break;
          case 11:
            a.andNot(b);
            result = a.intersects(b);
            break;
          case 12:
            result = a.clone().equals(a) + " " + ((BitSet) a.clone()).size() + " "
                + Arrays.toString(a.toByteArray()).hashCode() + " "
                + BitSet.valueOf(a.toLongArray()).equals(a);
            break;
          default:
            if (r.nextInt(5) == 0) {
              b.clear();
            }
            a.clear(i);
            result = a.get(i + 1);
        }
      } catch (IndexOutOfBoundsException e) {
        result = e.getMessage();
      }
      System.out.println("bits " + step + " op" + op + " " + i + " " + j + " -> " + result
          + " | " + bits(a));
    }
  }

  static void enumTable() {
    show("noneOf String", new Case() {
      @SuppressWarnings({"unchecked", "rawtypes"})
      Object run() {
        return EnumSet.noneOf((Class) String.class);
      }
    });
    show("add wrong type", new Case() {
      @SuppressWarnings({"unchecked", "rawtypes"})
      Object run() {
        Set s = EnumSet.noneOf(Color.class);
        s.add(Wide.W1);
        return s;
      }
    });
    show("add wrong type wide", new Case() {
      @SuppressWarnings({"unchecked", "rawtypes"})
      Object run() {
        Set s = EnumSet.noneOf(Wide.class);
        s.add(Color.RED);
        return s;
      }
    });
    show("add null", new Case() {
      Object run() {
        return EnumSet.noneOf(Color.class).add(null);
      }
    });
    show("range backwards", new Case() {
      Object run() {
        return EnumSet.range(Color.BLUE, Color.RED);
      }
    });
    show("range wide backwards", new Case() {
      Object run() {
        return EnumSet.range(Wide.W66, Wide.W3);
      }
    });
    show("copyOf empty", new Case() {
      Object run() {
        return EnumSet.copyOf(new ArrayList<Color>());
      }
    });
    show("of null", new Case() {
      Object run() {
        return EnumSet.of(Color.RED, (Color) null);
      }
    });
    show("factories", new Case() {
      Object run() {
        return EnumSet.of(Color.BLUE) + " " + EnumSet.of(Color.BLUE, Color.RED) + " "
            + EnumSet.of(Color.GREEN, Color.RED, Color.GREEN) + " "
            + EnumSet.of(Wide.W9, Wide.W8, Wide.W7, Wide.W68) + " "
            + EnumSet.of(Wide.W9, Wide.W8, Wide.W7, Wide.W1, Wide.W65) + " "
            + EnumSet.of(Color.BLUE, Color.GREEN, Color.RED, Color.BLUE, Color.RED, Color.GREEN)
            + " " + EnumSet.allOf(Color.class) + " " + EnumSet.noneOf(Color.class) + " "
            + EnumSet.allOf(Empty.class) + " " + EnumSet.complementOf(EnumSet.of(Color.GREEN))
            + " " + EnumSet.range(Color.GREEN, Color.BLUE) + " "
            + EnumSet.range(Wide.W60, Wide.W66) + " " + EnumSet.range(Wide.W0, Wide.W63).size()
            + " " + EnumSet.allOf(Wide.class).size() + " "
            + EnumSet.complementOf(EnumSet.range(Wide.W2, Wide.W67)) + " "
            + EnumSet.complementOf(EnumSet.allOf(Empty.class)) + " "
            + EnumSet.copyOf(Arrays.asList(Color.GREEN, Color.RED)) + " "
            + EnumSet.copyOf(EnumSet.of(Wide.W64));
      }
    });
    show("classes", new Case() {
      Object run() {
        return EnumSet.noneOf(Color.class).getClass().getName() + " "
            + EnumSet.noneOf(Wide.class).getClass().getName() + " "
            + EnumSet.noneOf(Empty.class).getClass().getName() + " "
            + EnumSet.of(Color.GREEN).contains(Color.GREEN) + " "
            + Color.GREEN.getClass().getSuperclass().getSimpleName();
      }
    });
    show("set operations", new Case() {
      Object run() {
        EnumSet<Wide> a = EnumSet.range(Wide.W10, Wide.W66);
        EnumSet<Wide> b = EnumSet.of(Wide.W1, Wide.W12, Wide.W64, Wide.W69);
        EnumSet<Color> c = EnumSet.of(Color.RED, Color.GREEN);
        StringBuilder sb = new StringBuilder();
        sb.append(a.containsAll(b)).append(a.removeAll(b)).append(a.size()).append(' ');
        sb.append(a.retainAll(EnumSet.range(Wide.W60, Wide.W69))).append(a).append(' ');
        sb.append(a.addAll(b)).append(a).append(' ').append(a.contains(Wide.W64))
            .append(a.contains(Color.RED)).append(a.contains(null)).append(a.remove(Color.RED))
            .append(a.remove(Wide.W69)).append(a.remove(Wide.W69)).append(' ');
        sb.append(c.containsAll(EnumSet.of(Color.RED))).append(c.addAll(EnumSet.of(Color.BLUE)))
            .append(c.removeAll(Arrays.asList(Color.RED, "x"))).append(c.retainAll(
                new HashSet<Object>(Arrays.asList(Color.BLUE, 7)))).append(c).append(' ')
            .append(c.equals(EnumSet.of(Color.BLUE))).append(c.equals(new HashSet<>(c)))
            .append(EnumSet.noneOf(Color.class).equals(EnumSet.noneOf(Wide.class)))
            .append(c.hashCode() == new HashSet<>(c).hashCode());
        EnumSet<Wide> d = a.clone();
        d.clear();
        sb.append(' ').append(d).append(d.isEmpty()).append(a.isEmpty());
        return sb;
      }
    });
    show("iterator remove", new Case() {
      Object run() {
        StringBuilder sb = new StringBuilder();
        for (EnumSet<?> s : Arrays.<EnumSet<?>>asList(EnumSet.allOf(Color.class),
            EnumSet.allOf(Wide.class))) {
          int k = 0;
          for (Iterator<?> it = s.iterator(); it.hasNext(); ) {
            it.next();
            if (k++ % 3 != 1) {
              it.remove();
            }
          }
          sb.append(s).append(' ');
          Iterator<?> it = s.iterator();
          try {
            it.remove();
          } catch (IllegalStateException e) {
            sb.append("ISE ");
          }
          it.next();
          it.remove();
          try {
            it.remove();
          } catch (IllegalStateException e) {
            sb.append("ISE ");
          }
          sb.append(s.size()).append(' ');
        }
        try {
          EnumSet.noneOf(Color.class).iterator().next();
        } catch (java.util.NoSuchElementException e) {
          sb.append("NSEE");
        }
        return sb;
      }
    });
  }

  static void enumMapTable() {
    show("from empty map", new Case() {
      Object run() {
        return new EnumMap<Color, String>(new HashMap<Color, String>());
      }
    });
    show("put wrong type", new Case() {
      @SuppressWarnings({"unchecked", "rawtypes"})
      Object run() {
        Map m = new EnumMap<Color, String>(Color.class);
        m.put(Wide.W3, "x");
        return m;
      }
    });
    show("put null key", new Case() {
      Object run() {
        return new EnumMap<Color, String>(Color.class).put(null, "x");
      }
    });
    show("not an enum", new Case() {
      @SuppressWarnings({"unchecked", "rawtypes"})
      Object run() {
        return new EnumMap((Class) String.class);
      }
    });
    show("operations", new Case() {
      Object run() {
        EnumMap<Color, String> m = new EnumMap<>(Color.class);
        StringBuilder sb = new StringBuilder();
        sb.append(m.put(Color.BLUE, "b")).append(m.put(Color.GREEN, null)).append(m.put(Color.RED, "r"))
            .append(m.put(Color.RED, "R")).append(' ').append(m).append(' ').append(m.size())
            .append(m.get(Color.GREEN)).append(m.containsKey(Color.GREEN)).append(m.containsValue(null))
            .append(m.get(null)).append(m.get("x")).append(m.containsKey("RED"))
            .append(m.remove("x")).append(m.remove(Color.GREEN)).append(m.containsValue(null))
            .append(' ').append(m.keySet()).append(m.values()).append(m.entrySet()).append(' ');
        Map<Color, String> hm = new HashMap<>(m);
        sb.append(m.equals(hm)).append(hm.equals(m)).append(m.hashCode() == hm.hashCode())
            .append(m.equals(new EnumMap<>(hm))).append(new EnumMap<>(hm)).append(' ');
        EnumMap<Color, String> c = m.clone();
        c.put(Color.GREEN, "g");
        sb.append(c).append(m).append(c.equals(m)).append(' ');
        Map<Color, String> tm = new TreeMap<>(c);
        sb.append(new EnumMap<>(tm)).append(' ');
        for (Map.Entry<Color, String> e : c.entrySet()) {
          e.setValue(e.getValue() + "!");
        }
        sb.append(c).append(' ').append(c.entrySet().contains(new java.util.AbstractMap
            .SimpleEntry<>(Color.GREEN, "g!"))).append(c.entrySet().remove(new java.util.AbstractMap
            .SimpleEntry<>(Color.BLUE, "b!"))).append(c.keySet().remove(Color.RED))
            .append(c.keySet().remove(Color.RED)).append(c.values().remove("g!")).append(c)
            .append(c.isEmpty());
        return sb;
      }
    });
    show("iterator remove", new Case() {
      Object run() {
        EnumMap<Wide, Integer> m = new EnumMap<>(Wide.class);
        for (Wide w : Wide.values()) {
          if (w.ordinal() % 4 != 0) {
            m.put(w, w.ordinal() * 10);
          }
        }
        int k = 0;
        for (Iterator<Integer> it = m.values().iterator(); it.hasNext(); ) {
          it.next();
          if (k++ % 2 == 0) {
            it.remove();
          }
        }
        StringBuilder sb = new StringBuilder(m.toString()).append(' ').append(m.size());
        Iterator<Wide> it = m.keySet().iterator();
        try {
          it.remove();
        } catch (IllegalStateException e) {
          sb.append(" ISE");
        }
        m.clear();
        try {
          m.keySet().iterator().next();
        } catch (java.util.NoSuchElementException e) {
          sb.append(" NSEE");
        }
        return sb;
      }
    });
  }

  static String sorted(Collection<?> c) {
    List<String> out = new ArrayList<>();
    for (Object o : c) {
      out.add(String.valueOf(o));
    }
    java.util.Collections.sort(out);
    return out.toString();
  }

  static void identityTable() {
    show("negative size", new Case() {
      Object run() {
        return new IdentityHashMap<String, String>(-1);
      }
    });
    show("identity keys", new Case() {
      Object run() {
        String a1 = new String("a");
        String a2 = new String("a");
        IdentityHashMap<Object, Object> m = new IdentityHashMap<>();
        StringBuilder sb = new StringBuilder();
        sb.append(m.put(a1, 1)).append(m.put(a2, 2)).append(m.put(a1, 3)).append(m.put(null, 4))
            .append(m.put(null, 5)).append(' ').append(m.size()).append(m.get(a1))
            .append(m.get(a2)).append(m.get("a")).append(m.get(null)).append(m.containsKey(null))
            .append(m.containsKey(new String("a"))).append(' ').append(sorted(m.entrySet()))
            .append(' ');
        Integer big1 = new Integer(1000);
        m.put("v", big1);
        sb.append(m.containsValue(big1)).append(m.containsValue(new Integer(1000)))
            .append(m.values().remove(new Integer(1000))).append(m.values().contains(big1))
            .append(m.remove(new String("a"))).append(m.remove(a2)).append(m.remove(null))
            .append(m.size()).append(' ');
        HashMap<Object, Object> hm = new HashMap<>(m);
        sb.append(m.equals(hm)).append(hm.equals(m)).append(m.equals(new IdentityHashMap<>(m)))
            .append(m.hashCode() == new IdentityHashMap<>(m).hashCode())
            .append(m.entrySet().contains(new java.util.AbstractMap.SimpleEntry<Object, Object>(
                "v", big1))).append(m.entrySet().contains(new java.util.AbstractMap
                .SimpleEntry<Object, Object>("v", new Integer(1000))));
        return sb;
      }
    });
    show("many keys", new Case() {
      Object run() {
        IdentityHashMap<Object, Integer> m = new IdentityHashMap<>(2);
        List<Object> keys = new ArrayList<>();
        for (int i = 0; i < 500; i++) {
          keys.add(new Object());
          m.put(keys.get(i), i);
        }
        int sum = 0;
        for (int i = 0; i < 500; i += 2) {
          sum += m.remove(keys.get(i));
        }
        boolean ok = m.size() == 250;
        for (int i = 0; i < 500; i++) {
          Integer v = m.get(keys.get(i));
          ok &= (i % 2 == 0) ? v == null : v == i;
        }
        int removed = 0;
        for (Iterator<Map.Entry<Object, Integer>> it = m.entrySet().iterator(); it.hasNext(); ) {
          Map.Entry<Object, Integer> e = it.next();
          if (e.getValue() % 3 == 0) {
            it.remove();
            removed++;
          } else {
            e.setValue(e.getValue() + 1);
          }
        }
        int seen = 0;
        for (Object k : m.keySet()) {
          seen++;
          ok &= m.get(k) % 2 == 0;
        }
        Object clone = m.clone();
        return sum + " " + ok + " " + removed + " " + seen + " " + m.size() + " "
            + clone.equals(m) + " " + m.keySet().removeAll(keys.subList(0, 100)) + " "
            + m.size();
      }
    });
  }

  public static void main(String[] args) {
    int seeds = args.length > 0 ? Integer.parseInt(args[0]) : 3;
    int ops = args.length > 1 ? Integer.parseInt(args[1]) : 1500;
    bitTable();
    enumTable();
    enumMapTable();
    identityTable();
    for (int s = 0; s < seeds; s++) {
      bitScript(7L + s * 65537L, ops);
    }
  }
}
