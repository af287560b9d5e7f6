import java.lang.invoke.MethodType;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Map;

/**
 * java.lang.invoke.MethodType without method handles: every factory and derived type, equal
 * types as one object, texts and descriptors both ways (arrays, nested classes, every primitive),
 * the 255-slot limit counted in slots, and the refusals with their messages.
 */
public class MethodTypes {
  interface Step {
    Object run() throws Exception;
  }

  static void show(String what, Step step) {
    String out;
    try {
      Object v = step.run();
      out = v instanceof Object[] ? Arrays.toString((Object[]) v) : String.valueOf(v);
    } catch (ArrayIndexOutOfBoundsException e) {
      // The index text differs between Java 8 and later.
      out = e.getClass().getName();
    } catch (Exception e) {
      out = e.getClass().getName() + ": " + e.getMessage();
      if (e.getCause() != null) out += " (cause " + e.getCause().getClass().getName() + ")";
    }
    System.out.println(what + " -> " + out);
  }

  static Class<?>[] repeat(Class<?> c, int n) {
    Class<?>[] all = new Class<?>[n];
    Arrays.fill(all, c);
    return all;
  }

  public static void main(String[] args) {
    final MethodType m = MethodType.methodType(int.class, String.class, long.class);
    final List<Class<?>> list = new ArrayList<Class<?>>();
    list.add(double.class);
    list.add(Object[].class);
    show("factories", new Step() {
      public Object run() {
        return new Object[] {
          MethodType.methodType(void.class),
          MethodType.methodType(void.class, int.class),
          MethodType.methodType(String.class, new Class<?>[] {char[].class, int.class}),
          MethodType.methodType(Object.class, list),
          MethodType.methodType(boolean.class, byte.class, short.class, char.class, float.class),
          MethodType.methodType(long.class, m),
          MethodType.genericMethodType(2),
          MethodType.genericMethodType(1, true),
          MethodType.methodType(Map.Entry.class, int[][].class, Object[].class)
        };
      }
    });
    show("equal types are one object", new Step() {
      public Object run() {
        MethodType a = MethodType.methodType(int.class, String.class, long.class);
        MethodType b = MethodType.fromMethodDescriptorString("(Ljava/lang/String;J)I", null);
        MethodType c = m.changeReturnType(void.class).changeReturnType(int.class);
        return (a == m) + " " + (b == m) + " " + (c == m) + " " + m.equals(c) + " "
            + (m.hashCode() == c.hashCode()) + " " + m.equals(m.erase()) + " " + m.equals("x")
            + " " + (MethodType.genericMethodType(3) == MethodType.genericMethodType(3));
      }
    });
    show("derived", new Step() {
      public Object run() {
        return new Object[] {
          m.changeParameterType(1, char.class),
          m.changeParameterType(1, long.class) == m,
          m.insertParameterTypes(0, Thread.class),
          m.insertParameterTypes(2, byte.class, Byte.class),
          m.insertParameterTypes(1, list),
          m.insertParameterTypes(1) == m,
          m.appendParameterTypes(Void.class),
          m.appendParameterTypes(list),
          m.dropParameterTypes(0, 1),
          m.dropParameterTypes(0, 2),
          m.dropParameterTypes(1, 1) == m,
          m.changeReturnType(Integer.class),
          m.changeReturnType(int.class) == m
        };
      }
    });
    final MethodType mixed =
        MethodType.methodType(Integer.class, int.class, Character.class, String.class, Void.class);
    show("conversions", new Step() {
      public Object run() {
        return new Object[] {
          m.erase(), m.generic(), m.wrap(), m.wrap().unwrap() == m, mixed.unwrap(), mixed.wrap(),
          mixed.erase(), MethodType.methodType(void.class).generic(),
          MethodType.methodType(void.class).wrap(), MethodType.methodType(Void.class).unwrap()
        };
      }
    });
    show("reports", new Step() {
      public Object run() {
        MethodType plain = MethodType.methodType(Object.class, String.class);
        return m.hasPrimitives() + " " + m.hasWrappers() + " " + plain.hasPrimitives() + " "
            + plain.hasWrappers() + " " + MethodType.methodType(void.class).hasPrimitives() + " "
            + mixed.hasWrappers() + " " + MethodType.methodType(Void.class).hasWrappers();
      }
    });
    show("parts", new Step() {
      public Object run() {
        Class<?>[] array = m.parameterArray();
        array[0] = Object.class;
        return m.parameterCount() + " " + m.parameterType(0).getName() + " "
            + m.returnType().getName() + " " + m.parameterList() + " " + m.parameterArray()[0]
            + " " + m.parameterArray().length;
      }
    });
    show("parameterList is read-only", new Step() {
      public Object run() {
        m.parameterList().add(int.class);
        return "added";
      }
    });
    String[] descriptors = {
      "()V", "(ZBCSIJFD)V", "([I[[Ljava/lang/String;JD)[[J", "(Ljava/util/Map$Entry;)Ljava/lang/Object;",
      "()", "(I", "I", "x(I)V", "(V)V", "(Q)V", "(I)Q", "(I))V", "()VV", "(L;)V", "(Lno/Such;)V",
      "(Ljava/lang/String)V", "(Ljava.lang.String;)V", "([)V", "([V)V", "()[V",
      "()Ljava/lang/String"
    };
    for (final String d : descriptors) {
      show("descriptor " + d, new Step() {
        public Object run() {
          MethodType t = MethodType.fromMethodDescriptorString(d, null);
          return t + " " + t.toMethodDescriptorString();
        }
      });
    }
    show("descriptor with a loader", new Step() {
      public Object run() {
        return MethodType.fromMethodDescriptorString(
            "(LMethodTypes;)V", MethodTypes.class.getClassLoader());
      }
    });
    show("255 int slots", new Step() {
      public Object run() {
        return MethodType.methodType(void.class, repeat(int.class, 255)).parameterCount();
      }
    });
    show("127 long slots", new Step() {
      public Object run() {
        return MethodType.methodType(void.class, repeat(long.class, 127)).parameterCount();
      }
    });
    Step[] refusals = {
      new Step() {
        public Object run() {
          return MethodType.methodType(void.class, repeat(int.class, 256));
        }
      },
      new Step() {
        public Object run() {
          return MethodType.methodType(void.class, repeat(double.class, 128));
        }
      },
      new Step() {
        public Object run() {
          return MethodType.methodType(void.class, repeat(int.class, 254)).appendParameterTypes(
              long.class);
        }
      },
      new Step() {
        public Object run() {
          return MethodType.methodType(void.class, new Class<?>[] {void.class});
        }
      },
      new Step() {
        public Object run() {
          return m.changeParameterType(0, void.class);
        }
      },
      new Step() {
        public Object run() {
          return m.changeParameterType(2, int.class);
        }
      },
      new Step() {
        public Object run() {
          return m.parameterType(-1);
        }
      },
      new Step() {
        public Object run() {
          return m.dropParameterTypes(-1, 1);
        }
      },
      new Step() {
        public Object run() {
          return m.dropParameterTypes(2, 1);
        }
      },
      new Step() {
        public Object run() {
          return m.dropParameterTypes(0, 3);
        }
      },
      new Step() {
        public Object run() {
          return m.insertParameterTypes(3, int.class);
        }
      },
      new Step() {
        public Object run() {
          return m.insertParameterTypes(-1, int.class);
        }
      },
      new Step() {
        public Object run() {
          return MethodType.genericMethodType(-1);
        }
      },
      new Step() {
        public Object run() {
          return MethodType.genericMethodType(256);
        }
      },
      new Step() {
        public Object run() {
          return MethodType.genericMethodType(255, true);
        }
      },
      new Step() {
        public Object run() {
          return MethodType.genericMethodType(254, true).parameterCount();
        }
      },
      new Step() {
        public Object run() {
          return MethodType.methodType(null, new Class<?>[0]);
        }
      },
      new Step() {
        public Object run() {
          return MethodType.methodType(void.class, new Class<?>[] {null});
        }
      },
      new Step() {
        public Object run() {
          return m.changeReturnType(null);
        }
      },
      new Step() {
        public Object run() {
          return m.appendParameterTypes((Class<?>) null);
        }
      }
    };
    for (int i = 0; i < refusals.length; i++) show("refusal " + i, refusals[i]);
  }
}
