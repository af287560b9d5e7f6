// Loads each class named after the first argument twice, and prints what
// happened: "init" through Class.forName(name), "methods" through
// Class.forName(name, false, loader) and getDeclaredMethods().
public class Loader {
    static void load(String how, String name) throws Throwable {
        if (how.equals("init")) {
            Class.forName(name);
        } else {
            Class<?> c = Class.forName(name, false, Loader.class.getClassLoader());
            System.out.println(name + " has " + c.getDeclaredMethods().length + " methods");
        }
    }

    public static void main(String[] args) {
        for (int i = 1; i < args.length; i++) {
            for (int round = 0; round < 2; round++) {
                try {
                    load(args[0], args[i]);
                    System.out.println(args[i] + " loaded");
                } catch (Throwable e) {
                    System.out.println(args[i] + ": " + e);
                }
            }
        }
        System.out.println("done");
    }
}
