package p;

import java.io.BufferedReader;
import java.io.FileReader;
import java.lang.reflect.Constructor;
import java.lang.reflect.Field;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;

// The lines JniReflectScript.c prints, made by the same reflective calls on
// java: each case of the table given as the argument, then the members'
// reflection objects as text.
public class JniReflectOracle {
    static String descriptor(Class<?> c) {
        if (c == int.class) return "I";
        if (c == long.class) return "J";
        if (c == short.class) return "S";
        if (c == byte.class) return "B";
        if (c == char.class) return "C";
        if (c == boolean.class) return "Z";
        if (c == float.class) return "F";
        if (c == double.class) return "D";
        if (c == void.class) return "V";
        if (c.isArray()) return "[" + descriptor(c.getComponentType());
        return "L" + c.getName().replace('.', '/') + ";";
    }

    static String parameters(Class<?>[] types) {
        StringBuilder sb = new StringBuilder("(");
        for (Class<?> t : types) sb.append(descriptor(t));
        return sb.append(")").toString();
    }

    static Object member(String cls, String name, String desc) throws Exception {
        Class<?> c = Class.forName(cls.replace('/', '.'));
        if (name.equals("<init>")) {
            for (Constructor<?> k : c.getDeclaredConstructors()) {
                if ((parameters(k.getParameterTypes()) + "V").equals(desc)) return k;
            }
        }
        for (Method m : c.getDeclaredMethods()) {
            if (m.getName().equals(name)
                    && (parameters(m.getParameterTypes()) + descriptor(m.getReturnType())).equals(desc)) {
                return m;
            }
        }
        throw new NoSuchMethodException(name + desc);
    }

    static Object value(String spec) {
        char k = spec.charAt(0);
        String v = spec.substring(1);
        switch (k) {
            case 'I': return new Integer(Integer.parseInt(v));
            case 'S': return new Short(Short.parseShort(v));
            case 'B': return new Byte(Byte.parseByte(v));
            case 'C': return new Character((char) Integer.parseInt(v));
            case 'J': return new Long(Long.parseLong(v));
            case 'F': return new Float(Float.parseFloat(v));
            case 'D': return new Double(Double.parseDouble(v));
            case 'Z': return new Boolean(v.equals("1"));
            case 'N': return null;
            case 'T': return "text";
            case 'R': return new JniReflect(Integer.parseInt(v));
            case 'U': return new JniReflectSub(Integer.parseInt(v));
            case 'G': return new JniTarget(2);
            case '-': return null;
            default: throw new IllegalArgumentException(spec);
        }
    }

    static String show(Object r) {
        if (r == null) return "null";
        if (r instanceof int[]) {
            int[] a = (int[]) r;
            StringBuilder sb = new StringBuilder("[I");
            for (int x : a) sb.append(' ').append(x);
            return sb.toString();
        }
        if (r instanceof JniReflect) return r.getClass().getName() + " base " + JniReflect.baseOf((JniReflect) r);
        return r.getClass().getName() + " " + r;
    }

    static String thrown(Throwable t) {
        String s = t.getClass().getName() + ": " + t.getMessage();
        if (t instanceof InvocationTargetException) s += " <- " + t.getCause().getClass().getName();
        return s;
    }

    // A member through its getters, as JniReflectScript.c prints it.
    static String text(java.lang.reflect.Member m) {
        String s = "text " + m.getClass().getName() + " 0x" + Integer.toHexString(m.getModifiers())
                + " " + m.getDeclaringClass().getName() + " " + m.getName();
        if (m instanceof Field) return s + " " + ((Field) m).getType().getName();
        if (m instanceof Method) s += " " + ((Method) m).getReturnType().getName();
        return s + " " + ((java.lang.reflect.Executable) m).getParameterCount();
    }

    public static void main(String[] args) throws Exception {
        BufferedReader in = new BufferedReader(new FileReader(args[0]));
        for (String line; (line = in.readLine()) != null;) {
            if (line.isEmpty() || line.startsWith("#")) continue;
            String[] f = line.split(" ");
            Object m = member(f[2], f[3], f[4]);
            Object receiver = value(f[5]);
            Object[] a;
            if (f[6].equals("-")) {
                a = null;
            } else if (f[6].equals("()")) {
                a = new Object[0];
            } else {
                String[] parts = f[6].split(",");
                a = new Object[parts.length];
                for (int i = 0; i < parts.length; i++) a[i] = value(parts[i]);
            }
            String out;
            try {
                Object r = f[1].equals("C") ? ((Constructor<?>) m).newInstance(a)
                                            : ((Method) m).invoke(receiver, a);
                out = "= " + show(r);
            } catch (Throwable t) {
                out = "! " + thrown(t);
            }
            System.out.println(f[0] + " " + out);
        }
        Method add = (Method) member("p/JniReflect", "add", "(II)I");
        Object first = add.invoke(null, 1, 2);
        Object second = add.invoke(null, 1, 2);
        System.out.println("boxes " + first.equals(second) + " " + (first != second));
        System.out.println("total " + JniReflect.stored());
        String[][] members = {
            {"p/JniReflect", "add", "(II)I"},
            {"p/JniReflect", "squares", "(I)[I"},
            {"p/JniReflect", "plus", "(I)I"},
            {"p/JniReflect", "<init>", "(IZ)V"},
            {"p/JniReflectAbstract", "value", "()I"},
            {"p/JniReflectAbstract", "names", "([[Ljava/lang/String;[I)[Ljava/lang/String;"},
            {"p/JniReflectAbstract", "<init>", "()V"},
            {"p/JniShape", "sides", "()I"},
        };
        for (String[] s : members) {
            System.out.println(text((java.lang.reflect.Member) member(s[0], s[1], s[2])));
        }
        for (String name : new String[] {"base", "total", "NONE"}) {
            System.out.println(text(JniReflect.class.getDeclaredField(name)));
        }
    }
}
