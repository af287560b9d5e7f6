package p;
public class PA { String m() { return "p/PA.m"; } public static String call(PA a) { return a.m(); } }
