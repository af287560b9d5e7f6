package q;
public class TD extends TX { public String m() { return "q/TD.m"; } }
