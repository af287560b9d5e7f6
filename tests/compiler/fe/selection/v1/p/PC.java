package p;
public class PC extends q.QB { public String m() { return "p/PC.m"; } }
