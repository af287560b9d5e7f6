// Reflection from Java code, run on java 17 and on qrun (check_against_java.py):
// the declared fields, methods and constructors of a class (sorted by name,
// since their order is the runtime's), look-ups by name and parameter types
// with their failures, Method.invoke and Constructor.newInstance with
// unboxing, widening and a thrown exception; the constants of enums.
import java.lang.reflect.Constructor;
import java.lang.reflect.Field;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

public class Reflective {
    public int count;
    public static String label = "static";
    private long hidden;

    public Reflective() {
        this(1);
    }

    public Reflective(int count) {
        this.count = count;
    }

    private Reflective(String text) {
        this.count = text.length();
    }

    public int add(int x) {
        return count + x;
    }

    public static long scale(long x, double factor) {
        return (long) (x * factor);
    }

    private String secret() {
        return "secret " + hidden;
    }

    public static int fail(int index) {
        int[] none = new int[0];
        return none[index];
    }

    static void sortedPrint(String title, List<String> names) {
        Collections.sort(names);
        System.out.println(title + " " + names);
    }

    public static void main(String[] args) throws Exception {
        Class<?> c = Reflective.class;
        List<String> names = new ArrayList<String>();
        for (Field f : c.getDeclaredFields()) {
            names.add(f.getName() + ":" + f.getType().getName() + ":" + f.getModifiers());
        }
        sortedPrint("fields", names);
        names = new ArrayList<String>();
        for (Method m : c.getDeclaredMethods()) {
            names.add(m.getName() + "/" + m.getParameterTypes().length + ":" + m.getModifiers());
        }
        sortedPrint("methods", names);
        names = new ArrayList<String>();
        for (Constructor<?> k : c.getDeclaredConstructors()) {
            names.add(k.getParameterTypes().length + ":" + k.getModifiers());
        }
        sortedPrint("constructors", names);
        System.out.println("public constructors " + c.getConstructors().length);
        System.out.println("interface constructors " + Runnable.class.getDeclaredConstructors().length);
        System.out.println("array methods " + int[].class.getDeclaredMethods().length);

        Object r = c.getConstructor(int.class).newInstance(5);
        System.out.println("add " + c.getMethod("add", int.class).invoke(r, (short) 3));
        System.out.println("scale " + c.getMethod("scale", long.class, double.class)
                .invoke(null, 10, 2.5f));
        Method secret = c.getDeclaredMethod("secret");
        secret.setAccessible(true);
        System.out.println(secret.invoke(r));
        Constructor<?> fromText = c.getDeclaredConstructor(String.class);
        fromText.setAccessible(true);
        System.out.println("from text " + ((Reflective) fromText.newInstance("abcd")).count);
        System.out.println("field " + c.getField("count").getName() + " "
                + c.getDeclaredField("hidden").getType());
        System.out.println("object method " + c.getMethod("hashCode").getDeclaringClass());
        System.out.println("static field " + c.getField("label").getModifiers());
        try {
            c.getMethod("fail", int.class).invoke(null, 2);
        } catch (InvocationTargetException e) {
            System.out.println("thrown " + e.getCause().getClass().getName());
        }
        try {
            c.getMethod("add", long.class);
        } catch (NoSuchMethodException e) {
            System.out.println("no method " + e.getMessage());
        }
        try {
            c.getConstructor(String.class);
        } catch (NoSuchMethodException e) {
            System.out.println("no constructor " + e.getMessage());
        }
        try {
            c.getField("hidden");
        } catch (NoSuchFieldException e) {
            System.out.println("no field " + e.getMessage());
        }
        try {
            c.getMethod("add", int.class).invoke(r, "x");
        } catch (IllegalArgumentException e) {
            System.out.println("mismatch " + e.getClass().getName());
        }
        Thread.State[] states = Thread.State.class.getEnumConstants();
        System.out.println("enum constants " + states.length + " " + states[0] + " "
                + states[states.length - 1] + " " + (states != Thread.State.class.getEnumConstants()));
        System.out.println("enum valueOf " + Thread.State.valueOf("BLOCKED").ordinal() + " "
                + Enum.valueOf(java.lang.annotation.RetentionPolicy.class, "RUNTIME"));
        System.out.println("not an enum " + c.getEnumConstants());
        System.out.println("done");
    }
}
