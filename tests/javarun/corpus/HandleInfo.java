import java.lang.invoke.MethodHandleInfo;
import java.lang.invoke.MethodType;
import java.lang.invoke.SerializedLambda;

/**
 * MethodHandleInfo's reference kinds and texts (its instances come from method-handle
 * lookups, which our library lacks yet), and SerializedLambda as a record of a lambda:
 * its getters, its text, its copy of the captured arguments, and the refusals.
 */
public class HandleInfo {
  interface Step {
    Object run();
  }

  static void show(String what, Step step) {
    String out;
    try {
      out = String.valueOf(step.run());
    } catch (ArrayIndexOutOfBoundsException e) {
      out = e.getClass().getName();
    } catch (RuntimeException e) {
      out = e.getClass().getName() + ": " + e.getMessage();
    }
    System.out.println(what + " -> " + out);
  }

  public static void main(String[] args) {
    System.out.println(MethodHandleInfo.REF_getField + " " + MethodHandleInfo.REF_getStatic + " "
        + MethodHandleInfo.REF_putField + " " + MethodHandleInfo.REF_putStatic + " "
        + MethodHandleInfo.REF_invokeVirtual + " " + MethodHandleInfo.REF_invokeStatic + " "
        + MethodHandleInfo.REF_invokeSpecial + " " + MethodHandleInfo.REF_newInvokeSpecial + " "
        + MethodHandleInfo.REF_invokeInterface);
    for (int k = -1; k <= 10; k++) {
      final int kind = k;
      show("kind " + k, new Step() {
        public Object run() {
          return MethodHandleInfo.referenceKindToString(kind);
        }
      });
    }
    final MethodType type = MethodType.methodType(String.class, int.class, Object[].class);
    show("toString", new Step() {
      public Object run() {
        return MethodHandleInfo.toString(9, Runnable.class, "run", type);
      }
    });
    show("toString bad kind", new Step() {
      public Object run() {
        return MethodHandleInfo.toString(0, Runnable.class, "run", type);
      }
    });
    show("toString null name", new Step() {
      public Object run() {
        return MethodHandleInfo.toString(6, Runnable.class, null, type);
      }
    });
    show("toString null type", new Step() {
      public Object run() {
        return MethodHandleInfo.toString(6, Runnable.class, "run", null);
      }
    });
    Object[] captured = {"x", 3, null};
    final SerializedLambda s =
        new SerializedLambda(HandleInfo.class, "java/util/function/Function", "apply",
            "(Ljava/lang/Object;)Ljava/lang/Object;", 6, "HandleInfo", "lambda$main$0",
            "(Ljava/lang/String;)Ljava/lang/Integer;", "(Ljava/lang/String;)Ljava/lang/Integer;",
            captured);
    captured[0] = "changed";
    System.out.println(s);
    System.out.println(s.getCapturingClass() + " | " + s.getFunctionalInterfaceClass() + " | "
        + s.getFunctionalInterfaceMethodName() + " | " + s.getFunctionalInterfaceMethodSignature()
        + " | " + s.getImplClass() + " | " + s.getImplMethodName() + " | "
        + s.getImplMethodSignature() + " | " + s.getImplMethodKind() + " | "
        + s.getInstantiatedMethodType() + " | " + s.getCapturedArgCount() + " | "
        + s.getCapturedArg(0) + " " + s.getCapturedArg(1) + " " + s.getCapturedArg(2));
    show("captured arg 3", new Step() {
      public Object run() {
        return s.getCapturedArg(3);
      }
    });
    show("nested capturing class", new Step() {
      public Object run() {
        return new SerializedLambda(Step.class, "I", "m", "()V", 8, "HandleInfo$Step", "<init>",
            "(II)V", "()V", new Object[0]);
      }
    });
    show("no captured array", new Step() {
      public Object run() {
        return new SerializedLambda(HandleInfo.class, "I", "m", "()V", 6, "C", "m", "()V", "()V",
            null);
      }
    });
    show("bad kind text", new Step() {
      public Object run() {
        return new SerializedLambda(HandleInfo.class, "I", "m", "()V", 0, "C", "m", "()V", "()V",
            new Object[0]).toString();
      }
    });
    show("no capturing class", new Step() {
      public Object run() {
        return new SerializedLambda(null, "I", "m", "()V", 6, "C", "m", "()V", "()V",
            new Object[0]).getCapturingClass();
      }
    });
  }
}
