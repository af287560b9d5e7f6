// JNI libraries loaded by System.loadLibrary and System.load, run on java 17
// and on qrun with -Djava.library.path=<the libraries' directory>
// (check_libraries.py compares the two): a JNI_OnLoad that calls back into
// this class (FindClass through the loading class's loader) and registers
// its native, one that asks for an unknown JNI version, one that throws,
// missing and malformed names, and loading a library twice.
public class LibraryLoads {
    static native int twice(int x);

    static int loads;

    // Called by libqvmlibgood's JNI_OnLoad.
    static void onLoad(String from) {
        loads++;
        System.out.println("onLoad " + from + " " + loads);
    }

    static String clean(String text, String dir, String path) {
        return text.replace(dir, "<dir>").replace(path == null ? "\u0000" : path, "<path>");
    }

    static final String[] CASES = {"bad-version", "bad-version-again", "throws", "missing",
        "separator", "relative", "absent-file", "null", "good", "good-again", "good-by-path"};

    static void load(int which, String dir) {
        switch (which) {
            case 0:
            case 1:
                System.loadLibrary("qvmlibbad");
                break;
            case 2:
                System.loadLibrary("qvmlibthrow");
                break;
            case 3:
                System.loadLibrary("qvmlibmissing");
                break;
            case 4:
                System.loadLibrary("a/b");
                break;
            case 5:
                System.load("libqvmlibgood.so");
                break;
            case 6:
                System.load(dir + "/libqvmlibabsent.so");
                break;
            case 7:
                System.loadLibrary(null);
                break;
            case 8:
            case 9:
                System.loadLibrary("qvmlibgood");
                break;
            default:
                System.load(dir + "/libqvmlibgood.so");
                break;
        }
    }

    public static void main(String[] args) {
        String dir = args[0];
        for (int i = 0; i < CASES.length; i++) {
            try {
                load(i, dir);
                System.out.println(CASES[i] + " loaded");
            } catch (Throwable t) {
                System.out.println(CASES[i] + " " + clean(t.toString(), dir,
                        System.getProperty("java.library.path")));
            }
        }
        System.out.println("twice " + twice(21));
        System.out.println("mapped " + System.mapLibraryName("qvmlibgood"));
    }
}
