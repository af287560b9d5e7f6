import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collection;
import java.util.Collections;
import java.util.HashMap;
import java.util.HashSet;
import java.util.Iterator;
import java.util.LinkedHashMap;
import java.util.LinkedList;
import java.util.List;
import java.util.Map;
import java.util.NavigableMap;
import java.util.NavigableSet;
import java.util.Queue;
import java.util.Random;
import java.util.Set;
import java.util.SortedMap;
import java.util.TreeMap;
import java.util.TreeSet;

/**
 * Collections' list algorithms (rotate, replaceAll, sub-list search, disjoint), its adapters
 * (newSetFromMap, asLifoQueue), the read-only sorted and navigable views and their entries, the
 * empty sorted collections, the synchronized collection, set, map and sorted and navigable views, the checked views (their
 * exception texts), and Arrays.parallelSort
 * against sort over seeded arrays.
 */
public class CollectionViews {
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

  static List<Integer> range(int n) {
    List<Integer> l = new ArrayList<>();
    for (int i = 0; i < n; i++) {
      l.add(i);
    }
    return l;
  }

  static void algorithms() {
    for (final int n : new int[] {0, 1, 5, 8}) {
      for (final int d : new int[] {0, 1, -1, 3, 13, -13, Integer.MIN_VALUE}) {
        show("rotate " + n + " " + d, new Case() {
          Object run() {
            List<Integer> a = range(n);
            Collections.rotate(a, d);
            List<Integer> b = new LinkedList<>(range(n));
            Collections.rotate(b, d);
            return a + " " + b;
          }
        });
      }
    }
    show("replaceAll", new Case() {
      Object run() {
        List<String> l = new ArrayList<>(Arrays.asList("a", null, "b", "a", null));
        boolean x = Collections.replaceAll(l, "a", "A");
        boolean y = Collections.replaceAll(l, null, "N");
        boolean z = Collections.replaceAll(l, "zz", "Z");
        return x + " " + y + " " + z + " " + l;
      }
    });
    show("sub lists", new Case() {
      Object run() {
        List<Integer> s = Arrays.asList(1, 2, 3, 1, 2, 3, 1);
        return Collections.indexOfSubList(s, Arrays.asList(2, 3)) + " "
            + Collections.lastIndexOfSubList(s, Arrays.asList(2, 3)) + " "
            + Collections.indexOfSubList(s, Arrays.asList(3, 2)) + " "
            + Collections.indexOfSubList(s, Collections.<Integer>emptyList()) + " "
            + Collections.lastIndexOfSubList(s, Collections.<Integer>emptyList()) + " "
            + Collections.indexOfSubList(Arrays.asList(1), Arrays.asList(1, 2)) + " "
            + Collections.lastIndexOfSubList(new LinkedList<>(s), Arrays.asList(1));
      }
    });
    show("disjoint", new Case() {
      Object run() {
        List<Integer> a = Arrays.asList(1, 2, 3);
        Set<Integer> b = new HashSet<>(Arrays.asList(4, 5));
        return Collections.disjoint(a, b) + " " + Collections.disjoint(b, a) + " "
            + Collections.disjoint(a, Arrays.asList(3, 9)) + " "
            + Collections.disjoint(Collections.emptySet(), a) + " "
            + Collections.disjoint(a, new TreeSet<>(Arrays.asList(0, 2)));
      }
    });
  }

  static void adapters() {
    show("newSetFromMap", new Case() {
      Object run() {
        Set<String> s = Collections.newSetFromMap(new LinkedHashMap<String, Boolean>());
        return s.add("b") + " " + s.add("a") + " " + s.add("b") + " " + s + " " + s.contains("a")
            + " " + s.remove("b") + " " + s.remove("b") + " " + s + " " + s.size() + " "
            + s.equals(Collections.singleton("a")) + " " + s.hashCode();
      }
    });
    show("newSetFromMap non-empty", new Case() {
      Object run() {
        Map<String, Boolean> m = new HashMap<>();
        m.put("x", true);
        return Collections.newSetFromMap(m);
      }
    });
    show("asLifoQueue", new Case() {
      Object run() {
        ArrayDeque<Integer> d = new ArrayDeque<>();
        Queue<Integer> q = Collections.asLifoQueue(d);
        q.add(1);
        q.offer(2);
        q.add(3);
        return q + " " + d + " " + q.peek() + " " + q.poll() + " " + q.remove() + " "
            + q.element() + " " + q.size() + " " + q.contains(1) + " " + q;
      }
    });
    show("asLifoQueue empty", new Case() {
      Object run() {
        return Collections.asLifoQueue(new ArrayDeque<Integer>()).remove();
      }
    });
    show("empty iterators", new Case() {
      Object run() {
        java.util.ListIterator<String> li = Collections.emptyListIterator();
        java.util.Enumeration<String> en = Collections.emptyEnumeration();
        return li.hasNext() + " " + li.hasPrevious() + " " + li.nextIndex() + " "
            + li.previousIndex() + " " + en.hasMoreElements();
      }
    });
    show("empty list iterator next", new Case() {
      Object run() {
        return Collections.emptyListIterator().next();
      }
    });
    show("empty enumeration next", new Case() {
      Object run() {
        return Collections.emptyEnumeration().nextElement();
      }
    });
  }

  static String tryAll(Object[] results) {
    StringBuilder sb = new StringBuilder();
    for (Object r : results) {
      sb.append(r).append(' ');
    }
    return sb.toString();
  }

  abstract static class Change {
    abstract Object apply();
  }

  static String attempt(Change... changes) {
    StringBuilder sb = new StringBuilder();
    for (Change c : changes) {
      try {
        sb.append(c.apply());
      } catch (RuntimeException e) {
        sb.append(e.getClass().getSimpleName());
        // The checked views' own texts; a cast's text names modules on java 17.
        if (e.getMessage() != null && e.getMessage().startsWith("Attempt")) {
          sb.append(": ").append(e.getMessage());
        }
      }
      sb.append(' ');
    }
    return sb.toString();
  }

  static void readOnlyViews() {
    final TreeMap<Integer, String> base = new TreeMap<>();
    for (int i = 0; i < 8; i++) {
      base.put(i * 3, "v" + i);
    }
    final NavigableMap<Integer, String> ro = Collections.unmodifiableNavigableMap(base);
    show("navigable map view", new Case() {
      Object run() {
        return ro + " " + ro.firstKey() + " " + ro.lastEntry() + " " + ro.floorEntry(10) + " "
            + ro.ceilingKey(10) + " " + ro.headMap(9) + " " + ro.tailMap(9, false) + " "
            + ro.subMap(3, true, 12, true) + " " + ro.descendingMap() + " "
            + ro.descendingKeySet() + " " + ro.navigableKeySet().higher(4) + " "
            + ro.comparator() + " " + ro.equals(base) + " " + (ro.hashCode() == base.hashCode());
      }
    });
    show("navigable map changes", new Case() {
      Object run() {
        return attempt(new Change() {
          Object apply() {
            return ro.put(1, "x");
          }
        }, new Change() {
          Object apply() {
            return ro.pollFirstEntry();
          }
        }, new Change() {
          Object apply() {
            return ro.firstEntry().setValue("x");
          }
        }, new Change() {
          Object apply() {
            return ro.entrySet().iterator().next().setValue("x");
          }
        }, new Change() {
          Object apply() {
            return ro.descendingMap().entrySet().iterator().next().setValue("x");
          }
        }, new Change() {
          Object apply() {
            return ((Map.Entry<?, ?>) ro.entrySet().toArray()[0]).getKey();
          }
        }, new Change() {
          @SuppressWarnings("unchecked")
          Object apply() {
            return ((Map.Entry<Integer, String>) ro.entrySet().toArray()[0]).setValue("y");
          }
        }, new Change() {
          Object apply() {
            return ro.entrySet().toArray(new Map.Entry<?, ?>[0])[1].setValue(null);
          }
        }, new Change() {
          Object apply() {
            return ro.headMap(9).remove(0);
          }
        }, new Change() {
          Object apply() {
            return ro.navigableKeySet().pollFirst();
          }
        }, new Change() {
          Object apply() {
            Iterator<Integer> it = ro.keySet().iterator();
            it.next();
            it.remove();
            return it;
          }
        }, new Change() {
          Object apply() {
            return ro.values().remove("v1");
          }
        }, new Change() {
          Object apply() {
            return Collections.unmodifiableMap(base).entrySet().iterator().next().setValue("z");
          }
        }) + base;
      }
    });
    final TreeSet<String> set = new TreeSet<>(Arrays.asList("d", "a", "c", "b"));
    final NavigableSet<String> rs = Collections.unmodifiableNavigableSet(set);
    show("navigable set view", new Case() {
      Object run() {
        return rs + " " + rs.first() + " " + rs.last() + " " + rs.lower("c") + " "
            + rs.ceiling("bb") + " " + rs.descendingSet() + " " + rs.headSet("c", true) + " "
            + rs.subSet("a", false, "d", false) + " " + rs.tailSet("b") + " "
            + attempt(new Change() {
              Object apply() {
                return rs.add("e");
              }
            }, new Change() {
              Object apply() {
                return rs.pollLast();
              }
            }, new Change() {
              Object apply() {
                return rs.headSet("c").remove("a");
              }
            }, new Change() {
              Object apply() {
                Iterator<String> it = rs.descendingIterator();
                it.next();
                it.remove();
                return it;
              }
            });
      }
    });
    show("sorted views", new Case() {
      Object run() {
        SortedMap<Integer, String> sm = Collections.unmodifiableSortedMap(base);
        java.util.SortedSet<String> ss = Collections.unmodifiableSortedSet(set);
        return sm.headMap(6) + " " + sm.tailMap(18) + " " + sm.subMap(3, 9) + " " + sm.firstKey()
            + " " + sm.lastKey() + " " + ss.headSet("b") + " " + ss.tailSet("c") + " "
            + ss.subSet("b", "d") + " " + ss.first() + " " + ss.last() + " " + attempt(
                new Change() {
                  Object apply() {
                    return ss.add("q");
                  }
                }, new Change() {
                  Object apply() {
                    return sm.headMap(6).put(1, "x");
                  }
                });
      }
    });
    show("empty sorted", new Case() {
      Object run() {
        NavigableMap<String, Integer> m = Collections.emptyNavigableMap();
        SortedMap<String, Integer> sm = Collections.emptySortedMap();
        NavigableSet<String> s = Collections.emptyNavigableSet();
        java.util.SortedSet<String> ss = Collections.emptySortedSet();
        return m + " " + sm + " " + s + " " + ss + " " + m.size() + s.isEmpty() + " "
            + m.firstEntry() + " " + attempt(new Change() {
              Object apply() {
                return ss.first();
              }
            }, new Change() {
              Object apply() {
                return m.put("a", 1);
              }
            }, new Change() {
              Object apply() {
                return s.add("a");
              }
            }, new Change() {
              Object apply() {
                return m.headMap("b").size();
              }
            });
      }
    });
    show("empty navigable set poll", new Case() {
      Object run() {
        return Collections.emptyNavigableSet().pollFirst();
      }
    });
  }

  static void synchronizedViews() {
    show("synchronized", new Case() {
      Object run() {
        Collection<Integer> c = Collections.synchronizedCollection(new ArrayList<Integer>());
        Set<Integer> s = Collections.synchronizedSet(new TreeSet<Integer>());
        Map<String, Integer> m = Collections.synchronizedMap(new TreeMap<String, Integer>());
        c.add(3);
        c.addAll(Arrays.asList(1, 2));
        c.remove(1);
        s.addAll(c);
        s.add(0);
        m.put("b", 2);
        m.put("a", 1);
        m.putIfAbsent("a", 9);
        m.keySet().remove("b");
        m.put("c", 3);
        int sum = 0;
        synchronized (m) {
          for (Map.Entry<String, Integer> e : m.entrySet()) {
            sum += e.getValue();
          }
        }
        return c + " " + s + " " + m + " " + sum + " " + c.contains(2) + " " + s.equals(
            new HashSet<>(Arrays.asList(0, 2, 3))) + " " + m.values() + " " + m.getOrDefault(
            "z", -1) + " " + m.replace("a", 10) + " " + m.remove("c", 3) + " " + m + " "
            + m.equals(Collections.singletonMap("a", 10)) + " " + s.hashCode() + " "
            + Arrays.toString(c.toArray());
      }
    });
    show("synchronized sorted", new Case() {
      Object run() throws Exception {
        final NavigableMap<Integer, String> m =
            Collections.synchronizedNavigableMap(new TreeMap<Integer, String>());
        final NavigableSet<Integer> s = Collections.synchronizedNavigableSet(new TreeSet<Integer>());
        SortedMap<Integer, String> sm = Collections.synchronizedSortedMap(new TreeMap<Integer,
            String>(Collections.<Integer>reverseOrder()));
        java.util.SortedSet<String> ss = Collections.synchronizedSortedSet(new TreeSet<String>());
        // Two threads add under the views' own locks; the views and their sub-views agree.
        Thread t = new Thread() {
          @Override
          public void run() {
            for (int i = 0; i < 500; i += 2) {
              m.put(i, "t" + i);
              s.add(i);
            }
          }
        };
        t.start();
        for (int i = 1; i < 500; i += 2) {
          m.put(i, "m" + i);
          s.add(i);
        }
        t.join();
        int sum = 0;
        synchronized (m) {
          for (Integer k : m.navigableKeySet().headSet(100, true)) {
            sum += k;
          }
        }
        for (int i = 0; i < 5; i++) {
          sm.put(i, "v" + i);
          ss.add("s" + i);
        }
        return m.size() + " " + s.size() + " " + sum + " " + m.firstEntry() + " "
            + m.lastKey() + " " + m.floorKey(-1) + " " + m.subMap(10, true, 14, false) + " "
            + m.descendingMap().headMap(497) + " " + s.headSet(3) + " " + s.tailSet(497, false)
            + " " + s.descendingSet().first() + " " + s.pollFirst() + " " + s.ceiling(0) + " "
            + m.pollLastEntry() + " " + m.tailMap(495).keySet() + " " + sm + " "
            + sm.headMap(2) + " " + sm.firstKey() + " " + sm.comparator().compare(1, 2) + " "
            + ss.subSet("s1", "s3") + " " + ss.last() + " " + ss.tailSet("s3");
      }
    });
    show("synchronized null", new Case() {
      Object run() {
        return Collections.synchronizedMap(null);
      }
    });
  }

  @SuppressWarnings({"unchecked", "rawtypes"})
  static void checkedViews() {
    final List raw = Collections.checkedList(new ArrayList<String>(), String.class);
    final Map rawMap = Collections.checkedMap(new TreeMap<String, Integer>(), String.class,
        Integer.class);
    final NavigableMap nav = Collections.checkedNavigableMap(new TreeMap<String, Integer>(),
        String.class, Integer.class);
    final NavigableSet navSet = Collections.checkedNavigableSet(new TreeSet<String>(),
        String.class);
    final Queue queue = Collections.checkedQueue(new ArrayDeque<String>(), String.class);
    show("checked", new Case() {
      Object run() {
        raw.add("a");
        raw.add(null);
        raw.add(0, "z");
        rawMap.put("k", 1);
        nav.put("b", 2);
        nav.put("a", 1);
        navSet.add("q");
        navSet.add("c");
        queue.offer("x");
        queue.add("y");
        return raw + " " + rawMap + " " + nav + " " + navSet + " " + queue + " " + attempt(
            new Change() {
              Object apply() {
                return raw.add(1);
              }
            }, new Change() {
              Object apply() {
                return raw.addAll(Arrays.asList("b", 2));
              }
            }, new Change() {
              Object apply() {
                raw.listIterator().add(3);
                return raw;
              }
            }, new Change() {
              Object apply() {
                return raw.set(0, 4.5);
              }
            }, new Change() {
              Object apply() {
                return raw.subList(0, 1).add('c');
              }
            }, new Change() {
              Object apply() {
                return rawMap.put(1, 2);
              }
            }, new Change() {
              Object apply() {
                return rawMap.put("x", "y");
              }
            }, new Change() {
              Object apply() {
                return ((Map.Entry) rawMap.entrySet().iterator().next()).setValue("s");
              }
            }, new Change() {
              Object apply() {
                Map more = new HashMap();
                more.put("ok", 1);
                more.put("bad", "v");
                rawMap.putAll(more);
                return rawMap;
              }
            }, new Change() {
              Object apply() {
                return nav.headMap("b", true).put("c", 3);
              }
            }, new Change() {
              Object apply() {
                return nav.headMap("b", true).put("a", "s");
              }
            }, new Change() {
              Object apply() {
                return nav.firstEntry().setValue(5);
              }
            }, new Change() {
              Object apply() {
                return ((Map.Entry) nav.descendingMap().entrySet().iterator().next()).setValue(5.0);
              }
            }, new Change() {
              Object apply() {
                return navSet.headSet("d").add(7);
              }
            }, new Change() {
              Object apply() {
                return navSet.descendingSet().add("d");
              }
            }, new Change() {
              Object apply() {
                return queue.offer(1);
              }
            }, new Change() {
              Object apply() {
                return ((Set) Collections.checkedSortedSet(new TreeSet<String>(), String.class)
                    .tailSet("a")).add(1);
              }
            }, new Change() {
              Object apply() {
                return ((Map) Collections.checkedSortedMap(new TreeMap<String, Integer>(),
                    String.class, Integer.class).subMap("a", "z")).put("b", 'x');
              }
            }, new Change() {
              Object apply() {
                return ((Set) Collections.checkedSet(new HashSet<String>(), String.class)).add(1);
              }
            }, new Change() {
              Object apply() {
                return ((Collection) Collections.checkedCollection(new ArrayList<Number>(),
                    Number.class)).add("1");
              }
            }, new Change() {
              Object apply() {
                return Collections.checkedList(null, String.class);
              }
            }) + raw + " " + rawMap + " " + nav + " " + navSet + " " + queue + " "
            + nav.pollFirstEntry() + " " + queue.poll() + " " + raw.equals(Arrays.asList(
                "z", "a", null)) + " " + raw.hashCode();
      }
    });
  }

  static void parallelSorts() {
    Random r = new Random(31);
    StringBuilder sb = new StringBuilder();
    for (int round = 0; round < 40; round++) {
      int n = r.nextInt(60);
      int[] ints = new int[n];
      double[] doubles = new double[n];
      float[] floats = new float[n];
      String[] texts = new String[n];
      for (int i = 0; i < n; i++) {
        ints[i] = r.nextInt(20) - 10;
        int k = r.nextInt(8);
        doubles[i] = k == 0 ? Double.NaN : k == 1 ? -0.0 : k == 2 ? 0.0 : r.nextGaussian();
        floats[i] = (float) doubles[i];
        texts[i] = Integer.toString(r.nextInt(30), 36);
      }
      int from = n == 0 ? 0 : r.nextInt(n);
      int to = from + (n == from ? 0 : r.nextInt(n - from));
      int[] i1 = ints.clone();
      int[] i2 = ints.clone();
      Arrays.sort(i1, from, to);
      Arrays.parallelSort(i2, from, to);
      double[] d1 = doubles.clone();
      double[] d2 = doubles.clone();
      Arrays.sort(d1);
      Arrays.parallelSort(d2);
      float[] f2 = floats.clone();
      Arrays.parallelSort(f2);
      String[] t2 = texts.clone();
      Arrays.parallelSort(t2, Collections.<String>reverseOrder());
      String[] t3 = texts.clone();
      Arrays.parallelSort(t3, from, to);
      sb.append(Arrays.equals(i1, i2)).append(Arrays.toString(i2)).append(Arrays.equals(d1, d2))
          .append(Arrays.toString(d2)).append(Arrays.toString(f2)).append(Arrays.toString(t2))
          .append(Arrays.toString(t3)).append('\n');
    }
    long[] longs = {5, -3, Long.MAX_VALUE, 0, Long.MIN_VALUE};
    Arrays.parallelSort(longs);
    short[] shorts = {5, -3, 0, Short.MIN_VALUE};
    Arrays.parallelSort(shorts, 1, 4);
    byte[] bytes = {5, -3, 0, Byte.MIN_VALUE};
    Arrays.parallelSort(bytes);
    char[] chars = {'z', 'a', '\uffff', '0'};
    Arrays.parallelSort(chars, 0, 3);
    sb.append(Arrays.toString(longs)).append(Arrays.toString(shorts))
        .append(Arrays.toString(bytes)).append(Arrays.toString(chars));
    System.out.println(sb);
    show("parallelSort bad range", new Case() {
      Object run() {
        Arrays.parallelSort(new int[3], 2, 1);
        return "sorted";
      }
    });
    show("parallelSort range past end", new Case() {
      Object run() {
        Arrays.parallelSort(new String[3], 0, 4);
        return "sorted";
      }
    });
    show("parallelSort null element", new Case() {
      Object run() {
        Arrays.parallelSort(new String[] {"b", null, "a"});
        return "sorted";
      }
    });
  }

  public static void main(String[] args) {
    algorithms();
    adapters();
    readOnlyViews();
    synchronizedViews();
    checkedViews();
    parallelSorts();
  }
}
